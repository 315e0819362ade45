#include "LoginThrottle.h"

#include "RpcError.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QWaitCondition>
#include <set>

namespace server {

namespace {

constexpr int kFreeAttempts = 5;
constexpr int kStepMs = 1000;
constexpr int kMaxDelayMs = 15000;
constexpr qint64 kForgetMs = 15 * 60 * 1000;

struct Address {
    int failures = 0;
    qint64 lastFailure = -1;  // clock ms
    qint64 lastAnswered = -1; // when the latest attempt was answered
    quint64 nextTicket = 0;
    std::set<quint64> pending; // tickets of the attempts not yet answered, in arrival order
    int waiting = 0;           // of those, the ones waiting their turn
};

int g_maxWaiting = 8; // guarded by g_mutex
QMutex g_mutex;
QWaitCondition g_answered;           // an attempt was answered: those waiting look again
QHash<QString, Address> g_addresses; // guarded by g_mutex

qint64 now()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QString keyOf(const QHostAddress& address)
{
    // An IPv4 client reached through an IPv6 socket is the same client.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// The wait of an attempt made after this many failures.
int delayAfter(int failures)
{
    const int over = failures - kFreeAttempts + 1;
    return over <= 0 ? 0 : qMin(over * kStepMs, kMaxDelayMs);
}

// Forgets failures older than kForgetMs; guarded by g_mutex.
void expire(Address& a)
{
    if (a.lastFailure >= 0 && now() - a.lastFailure > kForgetMs) {
        a.failures = 0;
        a.lastFailure = -1;
    }
}

} // namespace

int LoginThrottle::delayMs(const QHostAddress& address)
{
    QMutexLocker lock(&g_mutex);
    const auto it = g_addresses.find(keyOf(address));
    if (it == g_addresses.end()) {
        return 0;
    }
    expire(*it);
    return delayAfter(it->failures + int(it->pending.size()));
}

void LoginThrottle::setMaxWaiting(int attempts)
{
    QMutexLocker lock(&g_mutex);
    g_maxWaiting = qMax(1, attempts);
}

LoginThrottle::Attempt::Attempt(const QHostAddress& address) : m_key(keyOf(address))
{
    QMutexLocker lock(&g_mutex);
    const qint64 arrived = now();
    {
        Address& a = g_addresses[m_key];
        expire(a);
        // Only an address that has failed: logins that come together (an office behind one
        // address) wait for each other's answers, which come at once.
        if (delayAfter(a.failures) > 0 && a.waiting >= g_maxWaiting) {
            const int left = delayAfter(a.failures + int(a.pending.size()));
            if (a.failures == 0 && a.pending.empty()) {
                g_addresses.remove(m_key);
            }
            throw rpc::RpcError(rpc::Unauthenticated,
                                QStringLiteral("Muitas tentativas de entrada sem sucesso deste endereço; tente "
                                               "novamente em %1 s.")
                                    .arg((left + 999) / 1000));
        }
        m_ticket = a.nextTicket++;
        a.pending.insert(m_ticket);
    }
    bool counted = false;
    for (;;) {
        Address& a = g_addresses[m_key];
        expire(a);
        // Those ahead of it still unanswered count as failures; each answer makes it look again.
        const auto ahead = std::distance(a.pending.begin(), a.pending.find(m_ticket));
        const int delay = delayAfter(a.failures + int(ahead));
        const qint64 due = qMax(arrived, a.lastAnswered) + delay;
        const qint64 left = due - now();
        if (delay == 0 || left <= 0) {
            if (counted) {
                --a.waiting;
            }
            return;
        }
        if (!counted) {
            ++a.waiting;
            counted = true;
        }
        g_answered.wait(&g_mutex, QDeadlineTimer(left));
    }
}

LoginThrottle::Attempt::~Attempt()
{
    QMutexLocker lock(&g_mutex);
    Address& a = g_addresses[m_key];
    a.pending.erase(m_ticket);
    a.lastAnswered = now();
    if (m_succeeded) {
        a.failures = 0;
        a.lastFailure = -1;
    } else {
        ++a.failures;
        a.lastFailure = a.lastAnswered;
    }
    if (a.failures == 0 && a.pending.empty()) {
        g_addresses.remove(m_key);
    }
    g_answered.wakeAll();
}

} // namespace server
