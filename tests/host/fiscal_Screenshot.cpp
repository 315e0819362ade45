// lalur-host --screenshot-ecf renders the findings window of the demo.
#include "Database.h"
#include "DemoData.h"
#include "DemoDataFindings.h"
#include "Schema.h"
#include "TestPaths.h"
#include "TestServer.h"

#include <QDate>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FiscalScreenshot, RendersTheFindingsOfTheDemosCompanyWithFindings)
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("lalur.db"));
    {
        // The block ends the connection before the server opens the same file. The schema has to
        // come first, as both fills write into its tables.
        server::Database db(server::DatabaseSettings{database, false});
        server::Schema::upgrade(db);
        server::DemoData::fill(db, QDate::currentDate().year());
        server::DemoDataFindings::fill(db, QDate::currentDate().year());
    }
    // The desk reaches the register only through the server.
    testsupport::TestServer server;
    server.start(false, database);
    QFile ini(dir.filePath(QStringLiteral("host.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Written after the server has started, since only then is its port known.
    ini.write(QStringLiteral("[General]\nEmprProc=01\nWebURL=127.0.0.1\nWebPort=%1\n").arg(server.port()).toUtf8());
    // Flushes the settings to disk; the host is a separate process and reads them from there.
    ini.close();
    const QString png = dir.filePath(QStringLiteral("ecf.png"));
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the host draw its window on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.start(QString::fromUtf8(testsupport::hostBinary()),
               {QStringLiteral("--config"), ini.fileName(), QStringLiteral("--screenshot-ecf"), png});
    // Also false when the host could not be started at all, not only after 60 seconds.
    ASSERT_TRUE(host.waitForFinished(60000));
    // Reading empties the channel, so the text is kept for both messages below.
    const QString errors = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 0) << errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull()) << errors.toStdString();
    EXPECT_GE(image.width(), 1000);
    EXPECT_GE(image.height(), 400);
}
