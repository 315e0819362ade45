#include "ModuleSession.h"

#include "HostSetUp.h"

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
        m_server.setExtraArguments({QStringLiteral("--tls-cert"), m_certificate->certFile(),
                                    QStringLiteral("--tls-key"), m_certificate->keyFile()});
    }
    ASSERT_NO_THROW(m_server.start(true));
    testsupport::pointHostAt(m_server);
    ServerAccess::forgetLogin();
    if (office()) {
        ASSERT_NO_THROW(m_server.addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("01")));
        HostSettings::setUser(QStringLiteral("ana"));
        HostSettings::setTlsFingerprint(m_certificate->fingerprint());
        ServerAccess::setLoginPrompt([](QString& user, QString& password, const QString&) {
            user = QStringLiteral("ana");
            password = QStringLiteral("senha-da-ana");
            return true;
        });
    }
    m_dialogs = std::make_unique<classlib::ScriptedDialogs>();

    m_loader = std::make_unique<PackageLoader>(QString::fromUtf8(testsupport::modulesDir()));
    ASSERT_NO_THROW(m_loader->load(QStringLiteral("fsc41500")));
    ASSERT_FALSE(m_loader->units().isEmpty());
    ASSERT_EQ(frmLalurA, nullptr);
    ASSERT_NO_THROW(m_loader->callIniProc());
    ASSERT_NE(frmLalurA, nullptr) << "IniProc did not create the screen";
    bool shown = false;
    for (QWidget* w : QApplication::allWidgets()) {
        shown = shown || (w == frmLalurA && w->isVisible());
    }
    ASSERT_TRUE(shown) << "IniProc did not show the screen";
    m_driver = std::make_unique<testsupport::ScreenDriver>(frmLalurA);
    screen()->netLalurA->LogCalls = true;
    screen()->netLalurA->clearCallLog();
    QApplication::processEvents();
}

void ModuleSession::TearDown()
{
    m_driver.reset();
    delete frmLalurA; // clears frmLalurA and boCriado
    QApplication::processEvents();
    if (m_loader) {
        m_loader->unload(); // Finalize; the handle only: the tests link the module too
    }
    if (m_dialogs) {
        EXPECT_TRUE(m_dialogs->unexpected().isEmpty()) << m_dialogs->unexpected().join(u'\n').toStdString();
        EXPECT_TRUE(m_dialogs->pending().isEmpty()) << m_dialogs->pending().join(u'\n').toStdString();
        m_dialogs.reset();
    }
    HostSettings::reset();
    ServerAccess::setLoginPrompt({});
    ServerAccess::forgetLogin();
    m_server.stop();
}

TfrmLalurA* ModuleSession::screen() const
{
    return frmLalurA;
}

void ModuleSession::load()
{
    ASSERT_TRUE(m_driver->focus(screen()->dbgPadrao)) << "the focus did not leave the header";
}

void ModuleSession::expectConsistent(const QString& stage)
{
    const QStringList problems = Invariants::all(screen(), m_server.databasePath(), m_server.port());
    EXPECT_TRUE(problems.isEmpty()) << stage.toStdString() << ":\n" << problems.join(u'\n').toStdString();
}

QStringList ModuleSession::calls() const
{
    return screen()->netLalurA->calledMethods().mid(m_mark);
}

void ModuleSession::markCalls()
{
    m_mark = screen()->netLalurA->calledMethods().size();
}

QVariant ModuleSession::scalar(const QString& sql, const QVariantList& values) const
{
    return m_server.query(sql, values).value(0).value(0);
}

QDate ModuleSession::firstItemDate(const QString& account, const QDate& from) const
{
    const QVariant d = scalar(QStringLiteral("SELECT MIN(DTLANCCONT) FROM LANCCONTABIL WHERE CDEMPRESA = '01' AND "
                                             "CDCONTCTBL = ? AND DTLANCCONT >= ?"),
                              {account, classlib::dateToDays(from.isValid() ? from : QDate(year(), 1, 1))});
    return classlib::daysToDate(d.toDouble());
}

} // namespace e2e
