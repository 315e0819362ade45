/*
 * Runs each adopted socket through a small state machine: an optional TLS handshake, ready, then a
 * cycle of cutting one line, posting it to the pool and writing its answer. pump() is the one
 * place that takes input, and it is called again after whatever may unblock it: new bytes, sent
 * bytes, an answer. Callbacks carry the client's id instead of its pointer, so a late timer or
 * answer finds nothing in m_clients once the client is gone.
 */
#include "ConnectionLoop.h"

#include "ServerConnection.h"
#include "ServerCore.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <unistd.h>

namespace rpc {

namespace {

// A handshake that does not finish by then is a peer that does not speak TLS.
constexpr int kHandshakeMs = 10000;
// Input read at once from a socket, and answers left unsent before the next call is taken:
// a client that neither stops sending nor reads is held back by TCP, not by our memory.
constexpr qint64 kReadChunk = 1 << 20;
constexpr qint64 kMaxUnsentBytes = 4 << 20;

} // namespace

struct ConnectionLoop::Client {
    quint64 id = 0;
    QTcpSocket* socket = nullptr; // deleted by drop()
    // Null until ready(). Shared so that a worker still answering keeps it alive after the client
    // is dropped.
    std::shared_ptr<ServerConnection> calls;
    LineBuffer buffer;
    // Once adopt() is done, non-empty means that m_core.admit() counted it and a release is owed.
    QString address;
    QString refusal;      // set when a limit refused it: said once the socket is ready, then closed
    bool limited = false; // the limits before login apply
    bool ready = false;   // TLS, when spoken, is established
    bool busy = false;    // a call of it is with the workers
    // The last line is written: no further input is taken and a pending answer is discarded.
    bool closing = false;
};

ConnectionLoop::ConnectionLoop(ServerCore& core) : m_core(core) {}

ConnectionLoop::~ConnectionLoop()
{
    closeAll();
}

void ConnectionLoop::adopt(qintptr descriptor)
{
    QTcpSocket* socket = m_core.options.tls ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    auto* c = new Client;
    c->id = m_nextId++;
    c->socket = socket;
    c->address = addressKey(socket->peerAddress());
    m_clients.insert(c->id, c);
    socket->setReadBufferSize(kReadChunk);
    const quint64 id = c->id;
    // An error can be reported while the socket is still connected; only a lost connection drops
    // the client. Whichever signal comes second finds the id gone.
    auto gone = [this, id] {
        if (Client* c = m_clients.value(id); c && c->socket->state() != QAbstractSocket::ConnectedState) {
            drop(c);
        }
    };
    connect(socket, &QAbstractSocket::disconnected, this, gone);
    connect(socket, &QAbstractSocket::errorOccurred, this, gone);
    // bytesWritten matters too: pump() may have stopped because too much output was unsent.
    auto more = [this, id] {
        if (Client* c = m_clients.value(id)) {
            pump(c);
        }
    };
    connect(socket, &QIODevice::readyRead, this, more);
    connect(socket, &QIODevice::bytesWritten, this, more);

    c->refusal = m_core.admit(c->address);
    if (c->refusal.isEmpty()) {
        c->limited = m_core.loginRequired.load();
    } else {
        c->address.clear(); // not counted
    }
    if (c->limited) {
        // The socket is the timer's context, so deleting the socket cancels it.
        QTimer::singleShot(m_core.options.limits.loginTimeout, socket, [this, id] {
            Client* c = m_clients.value(id);
            if (!c || c->closing || (c->calls && c->calls->opened())) {
                return;
            }
            // Before the handshake is done no text can be sent, so the connection is just cut.
            if (!c->ready) {
                drop(c);
                return;
            }
            refuseAndClose(c, Unauthenticated,
                           QStringLiteral("Tempo esgotado: a conexão não entrou com usuário e senha (rpc.open) em %1 s "
                                          "e foi encerrada.")
                               .arg(m_core.options.limits.loginTimeout.count() / 1000.0));
        });
    }
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
        connect(ssl, &QSslSocket::encrypted, this, [this, id] {
            if (Client* c = m_clients.value(id)) {
                ready(c);
            }
        });
        QTimer::singleShot(kHandshakeMs, socket, [this, id] {
            if (Client* c = m_clients.value(id); c && !c->ready) {
                drop(c);
            }
        });
        ssl->setSslConfiguration(*m_core.options.tls);
        ssl->startServerEncryption();
        return;
    }
    ready(c);
}

void ConnectionLoop::ready(Client* c)
{
    c->ready = true;
    if (!c->refusal.isEmpty()) {
        refuseAndClose(c, ServerRefusal, c->refusal);
        return;
    }
    // One small answer per request: waiting to coalesce only adds latency.
    c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    c->calls = std::make_shared<ServerConnection>(m_core.options, m_core.openFactory, c->socket->peerAddress());
    // Input that arrived before this point was ignored by pump(), and no new readyRead need follow
    // for it.
    pump(c);
}

qint64 ConnectionLoop::lineLimit(const Client* c) const
{
    if (c->limited && !c->calls->opened()) {
        return qMin(m_core.options.maxMessageBytes, m_core.options.limits.maxLineBytes);
    }
    return m_core.options.maxMessageBytes;
}

void ConnectionLoop::pump(Client* c)
{
    // Each state has its own wake-up: ready(), answered() or bytesWritten. Only closing has none.
    if (!c->ready || c->busy || c->closing || c->socket->bytesToWrite() > kMaxUnsentBytes) {
        return;
    }
    const qint64 limit = lineLimit(c);
    for (;;) {
        const qsizetype newline = c->buffer.nextNewline();
        // Exactly limit bytes are allowed: with a limit of 1000 a newline at 1000 passes, one at
        // 1001 does not, nor do 1001 bytes without a newline.
        if (newline > limit || (newline < 0 && c->buffer.size() > limit)) {
            const bool beforeLogin = limit < m_core.options.maxMessageBytes;
            refuseAndClose(
                c, InvalidRequest,
                beforeLogin
                    ? QStringLiteral("Mensagem recusada: antes da entrada (rpc.open) uma linha tem no máximo %1 bytes; "
                                     "a conexão foi encerrada.")
                          .arg(limit)
                    : QStringLiteral("Invalid request: message longer than %1 bytes; closing the connection")
                          .arg(limit));
            return;
        }
        if (newline >= 0) {
            // Set before posting, so that a readyRead meanwhile cannot post a second line and
            // answers keep the order of the calls.
            c->busy = true;
            const std::shared_ptr<ServerConnection> calls = c->calls;
            const QByteArray line = c->buffer.take(newline);
            const quint64 id = c->id;
            m_core.pool.post([this, calls, line, id](ServerWorker& worker, JsonParser& json) {
                QByteArray answer = calls->answer(line, worker, json);
                if (!answer.isEmpty()) {
                    answer.append('\n');
                }
                // Runs answered() on this object's thread, where the sockets live. An empty answer
                // is sent too, because it must clear busy.
                QMetaObject::invokeMethod(
                    this, [this, id, answer] { answered(id, answer); }, Qt::QueuedConnection);
            });
            return;
        }
        const qint64 available = c->socket->bytesAvailable();
        if (available <= 0) {
            return;
        }
        // Takes at most one byte beyond the limit, enough to prove a line too long: with limit
        // 1000 and 400 bytes buffered, up to 601.
        c->buffer.append(c->socket->read(qMin(available, qMax<qint64>(limit + 1 - c->buffer.size(), 1))));
    }
}

void ConnectionLoop::answered(quint64 id, const QByteArray& answer)
{
    Client* c = m_clients.value(id);
    if (!c || c->closing) {
        return;
    }
    c->busy = false;
    if (!answer.isEmpty()) {
        c->socket->write(answer);
        c->socket->flush();
    }
    pump(c);
}

void ConnectionLoop::refuseAndClose(Client* c, int code, const QString& text)
{
    // Set first: writing and flushing can emit bytesWritten, which calls pump().
    c->closing = true;
    QByteArray line = errorAnswer(QByteArrayLiteral("null"), code, text);
    line.append('\n');
    c->socket->write(line);
    c->socket->flush();
    // Closes once the answer is out; disconnected() then drops the client.
    c->socket->disconnectFromHost();
}

void ConnectionLoop::drop(Client* c)
{
    m_clients.remove(c->id);
    if (!c->address.isEmpty()) {
        m_core.release(c->address);
    }
    // Signals are cut before abort(), which would otherwise report the disconnection back into
    // this loop.
    c->socket->disconnect(this);
    c->socket->abort();
    // drop() may be running inside one of this socket's own signals, so the deletion waits for the
    // event loop.
    c->socket->deleteLater();
    delete c;
}

void ConnectionLoop::closeAll()
{
    // Works on a copied list with the map already emptied, so a second call, as from the
    // destructor, does nothing.
    const QList<Client*> all = m_clients.values();
    m_clients.clear();
    for (Client* c : all) {
        if (!c->address.isEmpty()) {
            m_core.release(c->address);
        }
        c->socket->disconnect(this);
        c->socket->abort();
        delete c->socket;
        delete c;
    }
}

} // namespace rpc
