#include "LoginThrottle.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QThread>

namespace server {

namespace {

constexpr int kFreeAttempts = 5;
constexpr int kStepMs = 1000;
constexpr int kMaxDelayMs = 15000;
constexpr qint64 kForgetMs = 15 * 60 * 1000;

struct Address {
    int failures = 0;
    int inFlight = 0;    // attempts waiting or being checked
    qint64 lastTurn = 0; // when the latest attempt's wait ends (clock ms)
    qint64 lastFailure = -1;
};

QMutex g_mutex;
QHash<QString, Address> g_addresses; // guarded by g_mutex

qint64 now()
{
    static QElapsedTimer clock = [] {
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
    return delayAfter(it->failures + it->inFlight);
}

LoginThrottle::Attempt::Attempt(const QHostAddress& address) : m_key(keyOf(address))
{
    qint64 until = 0;
    {
        QMutexLocker lock(&g_mutex);
        Address& a = g_addresses[m_key];
        expire(a);
        // Those still in flight are counted as failures, and this attempt's wait starts once
        // the one before it has had its own.
        const int delay = delayAfter(a.failures + a.inFlight);
        ++a.inFlight;
        if (delay > 0) {
            until = qMax(now(), a.lastTurn) + delay;
            a.lastTurn = until;
        }
    }
    const qint64 wait = until - now();
    if (wait > 0) {
        m_waitedMs = int(wait);
        QThread::msleep(static_cast<unsigned long>(wait));
    }
}

LoginThrottle::Attempt::~Attempt()
{
    QMutexLocker lock(&g_mutex);
    const auto it = g_addresses.find(m_key);
    if (it == g_addresses.end()) {
        return;
    }
    --it->inFlight;
    if (!m_done) {
        ++it->failures;
        it->lastFailure = now();
    }
    if (it->failures == 0 && it->inFlight == 0) {
        g_addresses.erase(it);
    }
}

void LoginThrottle::Attempt::succeeded()
{
    QMutexLocker lock(&g_mutex);
    m_done = true;
    Address& a = g_addresses[m_key];
    a.failures = 0;
    a.lastFailure = -1;
}

} // namespace server
