#pragma once

namespace testsupport {

class TestServer;

// The host's settings back to their defaults and pointed at the test's server: company "01",
// 127.0.0.1 and the server's port (no database: the desk reads through the server).
void pointHostAt(const TestServer& server);

} // namespace testsupport
