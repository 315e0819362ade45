/*
 * Runs each remote call as one database transaction: the arguments are bound to the method's row,
 * the user's rights are read again and checked, and only then do the handler and the audit run. An
 * exception at any step leaves before commit(). login() fills m_user, and an empty name there
 * marks the anonymous session that refreshUser() treats apart.
 */
#include "LalurSession.h"

#include "Access.h"
#include "Audit.h"
#include "LoginThrottle.h"
#include "RemoteMethods.h"

#include <optional>

namespace server {

QVariant LalurSession::invoke(rpc::ServerWorker& worker, const QString& method, QVariantList& args,
                              QList<int>& byRefOut)
{
    auto& w = static_cast<LalurWorker&>(worker);
    Database& db = w.db;
    // Fail closed: a name without its row is not served.
    const RemoteMethod* row = remoteMethods::find(method);
    if (!row) {
        throw rpc::RpcError(rpc::MethodNotFound, QStringLiteral("Método desconhecido: %1.").arg(method));
    }
    MethodArgs x(*row, args, m_user);
    const bool writes = row->effect == Effect::Writes;
    Transaction t(db, writes);
    refreshUser(db);
    // An engaged result is itself the answer: the handler does not run and no audit is opened.
    if (const auto hidden = Access::check(db, m_user, *row, args)) {
        t.commit();
        return *hidden;
    }
    std::optional<AuditScope> audit;
    if (writes) {
        audit.emplace(db, *row, args);
    }
    if (!m_upload) {
        m_upload = std::make_unique<EcdUpload>();
    }
    w.service.setUpload(m_upload.get());
    // The service belongs to the worker and outlives this call, so the pointer is cleared on
    // return and on throw alike; otherwise the next session served would find this connection's
    // upload.
    struct Unset {
        LalurService& service;
        ~Unset() { service.setUpload(nullptr); }
    } unset{w.service};
    const QVariant value = row->handler(w.service, x);
    if (audit) {
        audit->record(m_user);
    }
    t.commit();
    byRefOut << row->byReference;
    return value;
}

void LalurSession::refreshUser(Database& db)
{
    // Rights change while connections are open (--add-user, --remove-user): each call acts with
    // the stored ones. A removed user, or a server that gained users after an anonymous login,
    // has no session any more.
    if (m_user.name.isEmpty()) {
        if (Users::any(db)) {
            throw rpc::RpcError(rpc::Unauthenticated, QStringLiteral("O servidor exige usuário e senha."));
        }
        return;
    }
    const auto now = Users::current(db, m_user.name);
    if (!now) {
        throw rpc::RpcError(rpc::Unauthenticated,
                            QStringLiteral("O usuário %1 não está mais cadastrado no servidor.").arg(m_user.name));
    }
    // The assignment replaces the whole of m_user, so the peer's address is carried over it.
    const QHostAddress address = m_user.address;
    m_user = *now;
    m_user.address = address;
}

void LalurSession::login(LalurWorker& worker, const rpc::OpenRequest& open)
{
    Database& db = worker.db;
    m_user = UserAccess();
    m_user.address = open.peer;
    if (!Users::any(db)) {
        return;
    }
    if (!open.hasCredentials) {
        throw rpc::RpcError(rpc::Unauthenticated, QStringLiteral("O servidor exige usuário e senha."));
    }
    // May block. Its destructor counts a failure unless succeeded() was called, so an exception
    // from authenticate() counts too.
    LoginThrottle::Attempt attempt(open.peer);
    const auto user = Users::authenticate(db, open.user, open.password);
    if (!user) {
        throw rpc::RpcError(rpc::Unauthenticated, QStringLiteral("Usuário ou senha inválidos."));
    }
    attempt.succeeded();
    m_user = *user;
    m_user.address = open.peer;
}

} // namespace server
