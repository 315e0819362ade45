#pragma once

#include <QHostAddress>

namespace server {

// Failed logins per address, shared by every connection of the process. From the fifth
// failure on, each further attempt from that address waits before it is checked (one second
// more per failure, at most 15 s); a success, or a quarter of an hour without failures,
// forgets the address.
class LoginThrottle {
public:
    static void waitBeforeAttempt(const QHostAddress& address);
    static void failed(const QHostAddress& address);
    static void succeeded(const QHostAddress& address);
    static int delayMs(const QHostAddress& address); // what the next attempt would wait
};

} // namespace server
