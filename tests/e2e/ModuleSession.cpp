/*
 * Brings up a whole program session before each test and takes it down afterwards: the server
 * first, then the module through the package loader, then the screen that IniProc opens, to which
 * the session helpers attach. The office variant adds TLS and a login, both prepared before the
 * screen exists. The other methods work on the running session, either through the screen or by
 * reading the server's database directly.
 */
#include "ModuleSession.h"

#include "Cli_fsc41500.h"
#include "DataPacket.h"
#include "HostSettings.h"
#include "Invariants.h"
#include "ServerAccess.h"
#include "TDBGrid.h"
#include "TestPaths.h"

#include <QApplication>

namespace e2e {

void ModuleSession::SetUp()
{
    if (office()) {
        ASSERT_NO_THROW(m_certificate = std::make_unique<testsupport::TestCertificate>());
        // These are command-line arguments, so they have to be set before m_session.start().
        server().setExtraArguments({QStringLiteral("--tls-cert"), m_certificate->certFile(),
                                    QStringLiteral("--tls-key"), m_certificate->keyFile()});
    }
    ASSERT_NO_THROW(m_session.start());
    if (office()) {
        ASSERT_NO_THROW(server().addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("01")));
        HostSettings::setUser(QStringLiteral("ana"));
        HostSettings::setTlsFingerprint(m_certificate->fingerprint());
        ServerAccess::setLoginPrompt([](QString& user, QString& password, const QString&) {
            user = QStringLiteral("ana");
            password = QStringLiteral("senha-da-ana");
            return true;
        });
    }

    m_loader = std::make_unique<PackageLoader>(QString::fromUtf8(testsupport::modulesDir()));
    ASSERT_NO_THROW(m_loader->load(QStringLiteral("fsc41500")));
    ASSERT_FALSE(m_loader->units().isEmpty());
    // Null here, so that the check after callIniProc() proves that IniProc made the screen.
    ASSERT_EQ(frmLalurA, nullptr);
    ASSERT_NO_THROW(m_loader->callIniProc());
    ASSERT_NE(frmLalurA, nullptr) << "IniProc did not create the screen";
    // Looking for the pointer in allWidgets() ties the exported variable to a live widget of this
    // process's QApplication.
    bool shown = false;
    for (QWidget* w : QApplication::allWidgets()) {
        shown = shown || (w == frmLalurA && w->isVisible());
    }
    ASSERT_TRUE(shown) << "IniProc did not show the screen";
    m_session.attach(frmLalurA, screen()->netLalurA);
}

void ModuleSession::TearDown()
{
    // The helpers let go of the screen before it is deleted, and the screen goes before its module
    // is unloaded. GoogleTest also runs this after a failed SetUp(), hence the check on m_loader.
    m_session.detach();
    delete frmLalurA; // clears frmLalurA and boCriado
    QApplication::processEvents();
    if (m_loader) {
        m_loader->unload(); // Finalize; the handle only: the tests link the module too
    }
    m_session.finish();
}

TfrmLalurA* ModuleSession::screen() const
{
    return frmLalurA;
}

void ModuleSession::load()
{
    ASSERT_TRUE(driver().focus(screen()->dbgPadrao)) << "the focus did not leave the header";
}

void ModuleSession::expectConsistent(const QString& stage)
{
    // The check uses EXPECT, so a violation is reported and the test goes on to its later stages.
    const QStringList problems = Invariants::all(screen(), server().databasePath(), server().port());
    EXPECT_TRUE(problems.isEmpty()) << stage.toStdString() << ":\n" << problems.join(u'\n').toStdString();
}

QVariant ModuleSession::scalar(const QString& sql, const QVariantList& values) const
{
    return m_session.server().query(sql, values).value(0).value(0);
}

QDate ModuleSession::firstItemDate(const QString& account, const QDate& from) const
{
    // Dates are compared as day numbers. MIN over no matching rows still returns one row, holding
    // NULL, so daysToDate() then receives 0.
    const QVariant d = scalar(QStringLiteral("SELECT MIN(DTLANCCONT) FROM LANCCONTABIL WHERE CDEMPRESA = '01' AND "
                                             "CDCONTCTBL = ? AND DTLANCCONT >= ?"),
                              {account, classlib::dateToDays(from.isValid() ? from : QDate(year(), 1, 1))});
    return classlib::daysToDate(d.toDouble());
}

} // namespace e2e
