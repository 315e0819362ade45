#include "LalurSession.h"

#include "Access.h"
#include "Audit.h"
#include "LoginThrottle.h"
#include "Values.h"

#include <QHash>
#include <functional>
#include <optional>

namespace server {

namespace {

[[noreturn]] void badArgs(const QString& method, const QString& text)
{
    throw rpc::RpcError(rpc::InvalidParams, QStringLiteral("%1: %2").arg(method, text));
}

// Reads the arguments of one call, checking count and kinds.
class Args {
public:
    Args(const QString& method, QVariantList& args, int count) : m_method(method), m_args(args)
    {
        if (args.size() != count) {
            badArgs(method,
                    QStringLiteral("são esperados %1 argumentos; foram recebidos %2.").arg(count).arg(args.size()));
        }
    }
    QString text(int i) const
    {
        const QVariant& v = m_args.at(i);
        if (!v.isValid() || v.isNull()) {
            return QString();
        }
        if (!values::isText(v)) {
            badArgs(m_method, QStringLiteral("o argumento %1 deve ser um texto.").arg(i + 1));
        }
        return v.toString();
    }
    double number(int i) const
    {
        const auto n = values::number(m_args.at(i));
        if (!n) {
            badArgs(m_method, QStringLiteral("o argumento %1 deve ser um número.").arg(i + 1));
        }
        if (!values::isInRange(*n)) {
            badArgs(m_method, QStringLiteral("o argumento %1 passa do limite: são aceitos números abaixo de "
                                             "100.000.000.000.000.000 em módulo.")
                                  .arg(i + 1));
        }
        return *n;
    }
    double date(int i) const
    {
        // Strict, as the wire spells a date: {"$date": ...}; a day count or a bare text is not one.
        const auto n = values::dateArgument(m_args.at(i));
        if (!n) {
            badArgs(m_method,
                    QStringLiteral("o argumento %1 deve ser uma data ({\"$date\": \"AAAA-MM-DD\"}).").arg(i + 1));
        }
        return *n;
    }
    classlib::TDelta delta(int i) const
    {
        const QVariant& v = m_args.at(i);
        if (v.metaType() != QMetaType::fromType<classlib::TDelta>()) {
            badArgs(m_method, QStringLiteral("o argumento %1 deve ser um conjunto de alterações.").arg(i + 1));
        }
        return v.value<classlib::TDelta>();
    }
    classlib::TDataPacket packet(int i) const
    {
        const QVariant& v = m_args.at(i);
        if (v.metaType() != QMetaType::fromType<classlib::TDataPacket>()) {
            badArgs(m_method, QStringLiteral("o argumento %1 deve ser um pacote de dados.").arg(i + 1));
        }
        return v.value<classlib::TDataPacket>();
    }

private:
    const QString& m_method;
    QVariantList& m_args;
};

using Handler = std::function<QVariant(LalurService&, const QString&, QVariantList&, QList<int>&)>;

const QHash<QString, Handler>& handlers()
{
    static const QHash<QString, Handler> table{
        {QStringLiteral("GetLancParteA"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 4);
             return QVariant(s.GetLancParteA(x.text(0), x.date(1), x.date(2), x.text(3)));
         }},
        {QStringLiteral("getContasLancParteA"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 1);
             return QVariant(s.getContasLancParteA(x.number(0)));
         }},
        {QStringLiteral("getProximoCodigo"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 0);
             return QVariant(s.getProximoCodigo());
         }},
        {QStringLiteral("getProximoCodigoConta"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 0);
             return QVariant(s.getProximoCodigoConta());
         }},
        {QStringLiteral("getProximoCodigoLanc"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 0);
             return QVariant(s.getProximoCodigoLanc());
         }},
        {QStringLiteral("setLancamento"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 1);
             return QVariant(s.setLancamento(x.delta(0)));
         }},
        {QStringLiteral("setContasLancParteA"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 1);
             return QVariant(s.setContasLancParteA(x.delta(0)));
         }},
        {QStringLiteral("setLancConta"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 1);
             return QVariant(s.setLancConta(x.delta(0)));
         }},
        {QStringLiteral("ExcluiLancLalur"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 1);
             return QVariant(s.ExcluiLancLalur(x.number(0)));
         }},
        {QStringLiteral("ExcluiLancamentosConta"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 1);
             return QVariant(s.ExcluiLancamentosConta(x.number(0)));
         }},
        {QStringLiteral("setTabelas"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 2);
             return QVariant(s.setTabelas(x.packet(0), x.text(1)));
         }},
        {QStringLiteral("getLancContAut"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>& byRef) {
             Args x(m, a, 4);
             const auto p = s.getLancContAut(x.text(0), x.text(1), x.date(2), x.date(3));
             byRef << 2 << 3; // the dates go back as received
             return QVariant::fromValue(p);
         }},
        {QStringLiteral("getPesqLancCont"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 3);
             return QVariant::fromValue(s.getPesqLancCont(x.text(0), x.date(1), x.text(2)));
         }},
        {QStringLiteral("ValidaLancCont"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 3);
             return QVariant(s.ValidaLancCont(x.text(0), x.text(1), x.text(2)));
         }},
        {QStringLiteral("AtualizaParteB"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 2);
             return QVariant(s.AtualizaParteB(x.text(0), x.number(1)));
         }},
        {QStringLiteral("ApagaParteB"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 2);
             return QVariant(s.ApagaParteB(x.text(0), x.number(1)));
         }},
        {QStringLiteral("AtualizaSaldoParteB"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>& byRef) {
             Args x(m, a, 4);
             QString account = x.text(3);
             const bool ok = s.AtualizaSaldoParteB(x.text(0), x.number(1), x.text(2), account);
             a[3] = account;
             byRef << 3;
             return QVariant(ok);
         }},
        // The real profit.
        {QStringLiteral("setLucroContabil"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 5);
             const QVariant value = a.at(4).isNull() ? QVariant() : QVariant(x.number(4));
             return QVariant(s.setLucroContabil(x.text(0), x.number(1), x.text(2), x.text(3), value));
         }},
        {QStringLiteral("getDemonstracao"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 4);
             return s.getDemonstracao(x.text(0), x.number(1), x.text(2), x.text(3));
         }},
        {QStringLiteral("getLimiteCompensacao"),
         [](LalurService& s, const QString& m, QVariantList& a, QList<int>&) {
             Args x(m, a, 9);
             return QVariant(s.getLimiteCompensacao(x.text(0), x.date(1), x.date(2), x.text(3), x.number(4), x.date(5),
                                                    x.text(6), x.number(7), x.text(8)));
         }},
    };
    return table;
}

} // namespace

LalurSession::LalurSession(const DatabaseSettings& settings) : m_db(settings), m_service(m_db) {}

QVariant LalurSession::invoke(const QString& method, QVariantList& args, QList<int>& byRefOut)
{
    const auto& table = handlers();
    const auto it = table.constFind(method);
    if (it == table.constEnd()) {
        throw rpc::RpcError(rpc::MethodNotFound, QStringLiteral("Método desconhecido: %1.").arg(method));
    }
    Transaction t(m_db, Access::writes(method));
    if (const auto hidden = Access::check(m_db, m_user, method, args)) {
        t.commit();
        return *hidden;
    }
    std::optional<AuditScope> audit;
    if (Access::writes(method)) {
        audit.emplace(m_db, method, args);
    }
    const QVariant value = (*it)(m_service, method, args, byRefOut);
    if (audit) {
        audit->record(m_user);
    }
    t.commit();
    return value;
}

void LalurSession::login(const rpc::OpenRequest& open)
{
    m_user = UserAccess();
    m_user.address = open.peer;
    if (!Users::any(m_db)) {
        return;
    }
    if (!open.hasCredentials) {
        throw rpc::RpcError(rpc::Unauthenticated, QStringLiteral("O servidor exige usuário e senha."));
    }
    LoginThrottle::waitBeforeAttempt(open.peer);
    const auto user = Users::authenticate(m_db, open.user, open.password);
    if (!user) {
        LoginThrottle::failed(open.peer);
        throw rpc::RpcError(rpc::Unauthenticated, QStringLiteral("Usuário ou senha inválidos."));
    }
    LoginThrottle::succeeded(open.peer);
    m_user = *user;
    m_user.address = open.peer;
}

} // namespace server
