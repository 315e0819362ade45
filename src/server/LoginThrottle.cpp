#include "LoginThrottle.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

namespace server {

namespace {

constexpr int kFreeAttempts = 5;
constexpr int kStepMs = 1000;
constexpr int kMaxDelayMs = 15000;
constexpr qint64 kForgetMs = 15 * 60 * 1000;

struct Failures {
    int count = 0;
    QElapsedTimer last;
};

QMutex g_mutex;
QHash<QString, Failures> g_failures; // guarded by g_mutex

QString keyOf(const QHostAddress& address)
{
    // An IPv4 client reached through an IPv6 socket is the same client.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

int LoginThrottle::delayMs(const QHostAddress& address)
{
    QMutexLocker lock(&g_mutex);
    const auto it = g_failures.find(keyOf(address));
    if (it == g_failures.end()) {
        return 0;
    }
    if (it->last.elapsed() > kForgetMs) {
        g_failures.erase(it);
        return 0;
    }
    const int over = it->count - kFreeAttempts + 1;
    return over <= 0 ? 0 : qMin(over * kStepMs, kMaxDelayMs);
}

int LoginThrottle::remainingMs(const QHostAddress& address)
{
    const int delay = delayMs(address);
    if (delay == 0) {
        return 0;
    }
    QMutexLocker lock(&g_mutex);
    const auto it = g_failures.constFind(keyOf(address));
    return it == g_failures.constEnd() ? 0 : int(qMax<qint64>(0, delay - it->last.elapsed()));
}

void LoginThrottle::failed(const QHostAddress& address)
{
    QMutexLocker lock(&g_mutex);
    Failures& f = g_failures[keyOf(address)];
    if (f.last.isValid() && f.last.elapsed() > kForgetMs) {
        f.count = 0;
    }
    ++f.count;
    f.last.start();
}

void LoginThrottle::succeeded(const QHostAddress& address)
{
    QMutexLocker lock(&g_mutex);
    g_failures.remove(keyOf(address));
}

} // namespace server
