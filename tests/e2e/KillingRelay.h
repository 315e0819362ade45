#pragma once

// A loopback relay between the screen and the server that kills the server (SIGKILL) when a
// chosen call reaches it: the occurrence-th request of a method, counted from killAt(). That
// request is not passed on, so the server has answered every call before it and never sees
// it or any later one; the kill point is set by the call sequence, not by a clock. Until
// resume() the relay refuses connections, as the dead server would.

#include <QString>
#include <QtGlobal>
#include <memory>

namespace e2e {

class KillingRelay {
public:
    explicit KillingRelay(quint16 serverPort); // listens on 127.0.0.1, a free port
    ~KillingRelay();
    KillingRelay(const KillingRelay&) = delete;
    KillingRelay& operator=(const KillingRelay&) = delete;

    quint16 port() const;
    void killAt(qint64 pid, const QString& method, int occurrence);
    bool fired() const;
    void resume(); // the server runs again on serverPort
    // Whether the process holds a copy of the relay's listening socket (inherited, not closed on exec).
    bool sharesSocketsWith(qint64 pid) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace e2e
