/*
 * Relays bytes between loopback clients and the server on one thread, and kills the server process
 * in place of forwarding a chosen request. Each accepted client gets a server connection of its
 * own; client bytes are cut into lines so that the method can be read, while server bytes pass
 * through as they come. The caller arms the kill under a mutex, and atomic flags carry the rest of
 * the state between the two threads. Call resume() only when the restarted server listens again.
 */
#include "KillingRelay.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

struct Pair {
    int client = -1;
    int server = -1;
    QByteArray pending; // client bytes not yet a whole request line
};

// send() may take only part of the buffer, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a write to a closed peer into a false result; the default SIGPIPE would end the test
// process.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Every socket of the relay is closed on exec: the server restarted after a kill is a child of
// the test, and a relay socket it inherited would keep a connection the relay closed open in
// it, so the screen's next request there would wait unread until the call's timeout.
int relaySocket()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// A plain text search, not JSON parsing: "method":"Ping" gives Ping, while a space after the
// colon, or no such key, gives an empty result.
QByteArray methodOf(const QByteArray& line)
{
    static const QByteArray key("\"method\":\"");
    const qsizetype at = line.indexOf(key);
    if (at < 0) {
        return {};
    }
    const qsizetype from = at + key.size();
    return line.mid(from, line.indexOf('"', from) - from);
}

} // namespace

struct KillingRelay::Impl {
    quint16 serverPort = 0;
    int listener = -1;
    quint16 port = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> fired{false};
    std::atomic<bool> down{false};
    std::mutex lock; // the armed kill
    qint64 pid = 0;
    QByteArray method;
    int occurrence = 0;
    int seen = 0;
    QList<Pair> pairs;
    std::thread thread;

    void close(Pair& p)
    {
        ::close(p.client);
        ::close(p.server);
    }

    void closeAll()
    {
        for (Pair& p : pairs) {
            close(p);
        }
        pairs.clear();
    }

    void accept()
    {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        // While down, the client is still accepted but closed at once, so it does not hang in the
        // listen queue.
        const int server = down ? -1 : relaySocket();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(serverPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            if (server >= 0) {
                ::close(server);
            }
            ::close(client);
            return;
        }
        pairs.append(Pair{client, server, {}});
    }

    // Passes whole request lines on, unless one is the armed call. False: the pair is done.
    bool fromClient(Pair& p)
    {
        char buffer[65536];
        const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        p.pending.append(buffer, n);
        qsizetype nl;
        // One recv() can bring several requests or part of one; a tail without a newline stays in
        // pending until more bytes arrive.
        while ((nl = p.pending.indexOf('\n')) >= 0) {
            const QByteArray line = p.pending.left(nl + 1);
            p.pending.remove(0, nl + 1);
            if (isTheArmedCall(methodOf(line))) {
                ::kill(pid_t(pid), SIGKILL);
                // Set before fired, so a caller that sees fired already finds new connections
                // turned away.
                down = true;
                fired = true;
                return false;
            }
            if (!writeAll(p.server, line.constData(), line.size())) {
                return false;
            }
        }
        return true;
    }

    bool isTheArmedCall(const QByteArray& m)
    {
        std::lock_guard<std::mutex> g(lock);
        // The && chain counts only matching calls while armed. With occurrence 2 the first match
        // makes seen 1 and is forwarded, the second makes it 2 and kills; later matches give 3 and
        // more, so one arming fires once.
        return occurrence > 0 && m == method && ++seen == occurrence;
    }

    bool fromServer(Pair& p)
    {
        char buffer[65536];
        const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
        return n > 0 && writeAll(p.client, buffer, n);
    }

    void run()
    {
        while (!stop) {
            // Rebuilt each round: slot 0 is the listener and pair i has slots 1 + 2i and 2 + 2i,
            // so pair 1 sits at 3 and 4.
            QList<pollfd> fds{{listener, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.append({p.client, POLLIN, 0});
                fds.append({p.server, POLLIN, 0});
            }
            // The 20 ms timeout limits how long an idle relay takes to notice stop.
            if (::poll(fds.data(), nfds_t(fds.size()), 20) <= 0) {
                continue;
            }
            QList<Pair> kept;
            bool killed = false;
            for (qsizetype i = 0; i < pairs.size(); ++i) {
                Pair& p = pairs[i];
                // Hang-ups and errors are handled like readable data, so that recv() reports the
                // end and the pair is closed. After a kill, the pairs further down the list are
                // closed unread.
                const bool ok =
                    killed ? false
                           : (!(fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) || fromClient(p))
                                 && (!(fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) || fromServer(p));
                killed = killed || down;
                if (ok && !down) {
                    kept.append(p);
                } else {
                    close(p);
                }
            }
            pairs = kept;
            // A new pair has no slots in fds, so accept() has to come after the loop that indexes
            // fds by pair.
            if (fds[0].revents & POLLIN) {
                accept();
            }
        }
        closeAll();
    }
};

KillingRelay::KillingRelay(quint16 serverPort) : d(std::make_unique<Impl>())
{
    d->serverPort = serverPort;
    d->listener = relaySocket();
    sockaddr_in at{};
    at.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port; getsockname() then reads back which one it was.
    at.sin_port = 0;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (d->listener < 0 || ::bind(d->listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0
        || ::listen(d->listener, 8) != 0 || ::getsockname(d->listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        throw std::runtime_error("the relay cannot listen on loopback");
    }
    d->port = ntohs(at.sin_port);
    d->thread = std::thread([this] { d->run(); });
}

KillingRelay::~KillingRelay()
{
    d->stop = true;
    // The thread polls the listener, so the descriptor is closed only after the join.
    d->thread.join();
    ::close(d->listener);
}

quint16 KillingRelay::port() const
{
    return d->port;
}

void KillingRelay::killAt(qint64 pid, const QString& method, int occurrence)
{
    // The relay thread compares under the same lock, so it cannot match a new method against the
    // old count or pid.
    std::lock_guard<std::mutex> g(d->lock);
    d->pid = pid;
    d->method = method.toUtf8();
    d->occurrence = occurrence;
    d->seen = 0;
    d->fired = false;
}

bool KillingRelay::fired() const
{
    return d->fired;
}

void KillingRelay::resume()
{
    {
        std::lock_guard<std::mutex> g(d->lock);
        // Disarmed before down is cleared, so a leftover arming cannot fire on the new
        // connections.
        d->occurrence = 0;
    }
    d->down = false;
}

bool KillingRelay::sharesSocketsWith(qint64 pid) const
{
    struct stat own {};
    if (::fstat(d->listener, &own) != 0) {
        return false;
    }
    // Linux shows an open socket in /proc/<pid>/fd as a link such as socket:[4711], where the
    // number is its inode; an equal text means the same socket.
    const QByteArray link = "socket:[" + QByteArray::number(quint64(own.st_ino)) + ']';
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // QDir::System is needed because these links point to no real path, and QDir leaves such links
    // out without it.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, n) == link) {
            return true;
        }
    }
    return false;
}

} // namespace e2e
