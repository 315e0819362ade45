/*
 * Replaces the static host settings, clearing them first so that values left by an earlier test
 * cannot survive.
 */
#include "HostSetUp.h"

#include "HostSettings.h"
#include "TestServer.h"

namespace testsupport {

void pointHostAt(const TestServer& server)
{
    HostSettings::reset();
    HostSettings::setEmprProc(QStringLiteral("01"));
    HostSettings::setWebURL(QStringLiteral("127.0.0.1"));
    HostSettings::setWebPort(server.port());
}

} // namespace testsupport
