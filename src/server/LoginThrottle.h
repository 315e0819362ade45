#pragma once

#include <QHostAddress>

namespace server {

// Failed logins per address, shared by every connection of the process. From the fifth
// failure on, an address must wait after each failure before its next attempt is checked (one
// second more per failure, at most 15 s); an attempt made sooner is refused unchecked, so no
// worker of the server sits waiting for it. A success, or a quarter of an hour without
// failures, forgets the address.
class LoginThrottle {
public:
    // How long the address must still wait before an attempt is checked; 0: check it now.
    static int remainingMs(const QHostAddress& address);
    static void failed(const QHostAddress& address);
    static void succeeded(const QHostAddress& address);
    static int delayMs(const QHostAddress& address); // what the next attempt would wait
};

} // namespace server
