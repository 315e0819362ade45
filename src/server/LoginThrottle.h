#pragma once

#include <QHostAddress>

namespace server {

// Failed logins per address, shared by every connection of the process. From the fifth
// failure on, each further attempt from that address waits before it is checked (one second
// more per failure, at most 15 s, counted from when the attempt before it was answered); a
// success, or a quarter of an hour without failures, forgets the address. Attempts from the
// address that came earlier and are still unanswered count as failures until they are
// answered, so guesses sent in parallel wait as long as the same guesses one after the other,
// while logins that succeed let those behind them through at once. The attempts of one
// address that may wait at once are limited (each holds one of the server's workers while it
// waits): once the address has failed past the free attempts, one beyond that is refused at
// once, unchecked and not counted.
class LoginThrottle {
public:
    // One attempt from an address: the constructor waits its turn. Unless succeeded() is
    // called, the attempt counts as a failure when it ends.
    class Attempt {
    public:
        explicit Attempt(const QHostAddress& address);
        ~Attempt();
        Attempt(const Attempt&) = delete;
        Attempt& operator=(const Attempt&) = delete;
        void succeeded() { m_succeeded = true; }

    private:
        QString m_key;
        quint64 m_ticket = 0;
        bool m_succeeded = false;
    };

    static int delayMs(const QHostAddress& address); // what an attempt arriving now would wait at least
    // How many attempts of one address may wait at once (default 8).
    static void setMaxWaiting(int attempts);
};

} // namespace server
