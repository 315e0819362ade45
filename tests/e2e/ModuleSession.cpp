#include "ModuleSession.h"

#include "Cli_fsc41500.h"
#include "DataPacket.h"
#include "HostSettings.h"
#include "Invariants.h"
#include "TDBGrid.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <unistd.h>

namespace e2e {

void ModuleSession::SetUp()
{
    ASSERT_NO_THROW(m_server.start(true));
    HostSettings::reset();
    HostSettings::setEmprProc(QStringLiteral("01"));
    HostSettings::setWebURL(QStringLiteral("127.0.0.1"));
    HostSettings::setWebPort(m_server.port());
    HostSettings::setDatabase(m_server.databasePath());
    m_dialogs = std::make_unique<classlib::ScriptedDialogs>();

    // As the host's package loader does.
    m_module = std::make_unique<QLibrary>(QDir(QString::fromUtf8(testsupport::modulesDir())).filePath(QStringLiteral("libfsc41500.so")));
    ASSERT_TRUE(m_module->load()) << m_module->errorString().toStdString();
    auto initialize = reinterpret_cast<void (*)()>(m_module->resolve("Initialize"));
    auto iniProc = reinterpret_cast<void (*)()>(m_module->resolve("IniProc"));
    m_finalize = reinterpret_cast<void (*)()>(m_module->resolve("Finalize"));
    auto infoTable = reinterpret_cast<const char* const* (*)()>(m_module->resolve("GetPackageInfoTable"));
    m_frmLalurA = reinterpret_cast<TfrmLalurA**>(m_module->resolve("frmLalurA"));
    ASSERT_TRUE(initialize && iniProc && m_finalize && infoTable && m_frmLalurA);
    ASSERT_NE(infoTable(), nullptr);
    initialize();
    ASSERT_EQ(*m_frmLalurA, nullptr);
    iniProc();
    ASSERT_NE(*m_frmLalurA, nullptr);
    bool shown = false;
    for (QWidget* w : QApplication::allWidgets()) {
        shown = shown || (w == *m_frmLalurA && w->isVisible());
    }
    ASSERT_TRUE(shown) << "IniProc did not show the screen";
    m_driver = std::make_unique<testsupport::ScreenDriver>(*m_frmLalurA);
    screen()->netLalurA->LogCalls = true;
    screen()->netLalurA->clearCallLog();
    QApplication::processEvents();
}

void ModuleSession::TearDown()
{
    m_driver.reset();
    if (m_frmLalurA && *m_frmLalurA) {
        delete *m_frmLalurA; // clears frmLalurA and boCriado
    }
    QApplication::processEvents();
    if (m_finalize) {
        m_finalize();
    }
    if (m_dialogs) {
        EXPECT_TRUE(m_dialogs->unexpected().isEmpty()) << m_dialogs->unexpected().join(u'\n').toStdString();
        EXPECT_TRUE(m_dialogs->pending().isEmpty()) << m_dialogs->pending().join(u'\n').toStdString();
        m_dialogs.reset();
    }
    HostSettings::reset();
    m_server.stop();
    if (m_module) {
        m_module->unload(); // only drops this handle: the tests link the module too
    }
}

TfrmLalurA* ModuleSession::screen() const
{
    return m_frmLalurA ? *m_frmLalurA : nullptr;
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
    QVariant result;
    const QString name = QStringLiteral("e2e-read-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_server.databasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& v : values) {
                q.addBindValue(v);
            }
            if (q.exec() && q.next()) {
                result = q.value(0);
            } else {
                ADD_FAILURE() << q.lastError().text().toStdString();
            }
            db.close();
        } else {
            ADD_FAILURE() << db.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QDate ModuleSession::firstItemDate(const QString& account) const
{
    const QVariant d = scalar(QStringLiteral("SELECT MIN(DTLANCCONT) FROM LANCCONTABIL WHERE CDEMPRESA = '01' AND "
                                             "CDCONTCTBL = ? AND DTLANCCONT >= ?"),
                              {account, classlib::dateToDays(QDate(year(), 1, 1))});
    return classlib::daysToDate(d.toDouble());
}

qint64 ModuleSession::serverPid() const
{
    // The server is this process's child; find it by its parent id and name.
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromLatin1(stat.readAll());
        const qsizetype close = text.lastIndexOf(u')');
        const QString name = text.mid(text.indexOf(u'(') + 1, close - text.indexOf(u'(') - 1);
        const QStringList rest = text.mid(close + 2).split(u' ');
        if (name == QLatin1String("lalur-server") && rest.value(1) == self && rest.value(0) != QLatin1String("Z")) {
            return pid;
        }
    }
    return 0;
}

} // namespace e2e
