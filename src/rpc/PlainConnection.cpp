/*
 * Serves one client socket carrying newline-framed requests, in turns run by workers. A turn
 * answers the whole lines already buffered, reads more, and then either rearms the pool's watch on
 * the socket or ends the connection. The serving mutex is held for the turn, so answers go out in
 * the order of their requests. The object deletes itself when its last turn ends, so it must be
 * allocated with new.
 */
#include "PlainConnection.h"

#include "ServerConnection.h"
#include "ServerCore.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rpc {

namespace {
// A client that does not take its answer within this time is given up.
constexpr int kSendMs = 30000;
} // namespace

PlainConnection::PlainConnection(ServerCore& core, int fd, const QHostAddress& peer, QString address, bool limited)
    : m_core(core), m_fd(fd), m_address(std::move(address)), m_limited(limited),
      m_loginDeadline(std::chrono::steady_clock::now() + core.options.limits.loginTimeout),
      m_calls(std::make_shared<ServerConnection>(core.options, core.openFactory, peer))
{
}

PlainConnection::~PlainConnection()
{
    ::close(m_fd);
}

qint64 PlainConnection::lineLimit() const
{
    // The smaller limit holds until the login has opened the connection; the minimum keeps it from
    // exceeding the general one.
    if (m_limited && !m_calls->opened()) {
        return qMin(m_core.options.maxMessageBytes, m_core.options.limits.maxLineBytes);
    }
    return m_core.options.maxMessageBytes;
}

bool PlainConnection::sendAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket's send buffer is full. The timeout bounds each wait, not the whole
            // answer, so a slow client that keeps reading is not cut off.
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, kSendMs) <= 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

void PlainConnection::refuse(int code, const QString& text)
{
    // Sent in one non-blocking attempt whose result is ignored, since the connection closes
    // anyway. This only marks it as closing; the caller still has to see that it ends.
    QByteArray line = errorAnswer(QByteArrayLiteral("null"), code, text);
    line.append('\n');
    ::send(m_fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    m_closing = true;
}

void PlainConnection::serve(ServerWorker& worker, JsonParser& json)
{
    std::unique_lock lock(m_serving);
    bool ended = m_closing;
    bool drained = false;
    char chunk[64 * 1024];
    while (!m_closing) {
        qsizetype newline;
        while (!m_closing && (newline = m_buffer.nextNewline()) >= 0) {
            // Asked again for each line, because answering the previous one may have opened the
            // connection and raised the limit.
            const qint64 limit = lineLimit();
            if (newline > limit) {
                break;
            }
            QByteArray answer = m_calls->answer(m_buffer.take(newline), worker, json);
            if (!answer.isEmpty()) {
                answer.append('\n');
                if (!sendAll(answer)) {
                    m_closing = true;
                }
            }
        }
        if (m_closing) {
            break;
        }
        const qint64 limit = lineLimit();
        if (m_buffer.nextNewline() > limit || m_buffer.size() > limit) {
            const bool beforeLogin = limit < m_core.options.maxMessageBytes;
            refuse(InvalidRequest,
                   beforeLogin
                       ? QStringLiteral("Mensagem recusada: antes da entrada (rpc.open) uma linha tem no máximo %1 "
                                        "bytes; a conexão foi encerrada.")
                             .arg(limit)
                       : QStringLiteral("Invalid request: message longer than %1 bytes; closing the connection")
                             .arg(limit));
            break;
        }
        // Checked only after the buffered lines are answered; a trailing piece without a newline
        // is dropped.
        if (ended) {
            m_closing = true;
            break;
        }
        if (drained && m_buffer.nextNewline() < 0) {
            // The last read took less than there was room for: the socket is very likely empty,
            // and the watch (level-triggered) reports at once what came since.
            m_core.pool.rearm(m_fd, this);
            return;
        }
        // Reads at most one byte past the limit, enough to tell that a line is too long. With a
        // limit of 100 and 40 bytes buffered, room is 61: a full read makes 101, which is either a
        // 100-byte line with its newline or refused.
        const size_t room = size_t(qBound<qint64>(1, limit + 1 - m_buffer.size(), qint64(sizeof chunk)));
        const ssize_t n = ::recv(m_fd, chunk, room, MSG_DONTWAIT);
        drained = n > 0 && size_t(n) < room;
        if (n > 0) {
            m_buffer.append(QByteArray(chunk, n));
        } else if (n == 0) {
            ended = true; // answer what came whole, then close
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            m_core.pool.rearm(m_fd, this);
            return;
        } else if (errno != EINTR) {
            ended = true;
        }
    }
    // Must come before end(), which destroys the mutex along with the object.
    lock.unlock();
    end();
}

void PlainConnection::expireLogin(std::chrono::steady_clock::time_point now)
{
    if (!m_limited || now < m_loginDeadline || m_calls->opened()) {
        return;
    }
    // Never waits: a connection whose turn is running is left alone, so one long call cannot hold
    // up the caller.
    std::unique_lock lock(m_serving, std::try_to_lock);
    if (!lock.owns_lock() || m_closing) {
        return;
    }
    refuse(Unauthenticated,
           QStringLiteral("Tempo esgotado: a conexão não entrou com usuário e senha (rpc.open) em %1 s e foi "
                          "encerrada.")
               .arg(m_core.options.limits.loginTimeout.count() / 1000.0));
    // The worker woken by the shutdown ends it.
    ::shutdown(m_fd, SHUT_RDWR);
}

void PlainConnection::end()
{
    // The watch goes first, while the descriptor is still open; once the destructor closes it, the
    // system may give the same number to a new socket. No member may be touched after the delete.
    m_core.pool.forget(m_fd);
    m_core.removePlain(this, m_address);
    delete this;
}

} // namespace rpc
