#pragma once

#include <QHostAddress>

namespace server {

// Failed logins per address, shared by every connection of the process. From the fifth
// failure on, each further attempt from that address waits before it is checked (one second
// more per failure, at most 15 s); a success, or a quarter of an hour without failures,
// forgets the address. Attempts still being checked count as failures for those that follow,
// and each waits its turn after the one before it: guesses sent in parallel wait as long as
// the same guesses one after the other.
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
        void succeeded();
        int waitedMs() const { return m_waitedMs; } // the wait it was given

    private:
        QString m_key;
        bool m_done = false;
        int m_waitedMs = 0;
    };

    static int delayMs(const QHostAddress& address); // what the next attempt would wait
};

} // namespace server
