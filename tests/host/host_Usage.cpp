// lalur-host --help prints its usage without a display and without a platform plugin.
#include "TestPaths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

TEST(HostUsage, HelpNeedsNoDisplay)
{
    for (const char* arg : {"--help", "-h"}) {
        SCOPED_TRACE(arg);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(name));
        }
        // A platform that cannot start: only a program that needs none gets past it.
        env.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), QStringLiteral("/nonexistent"));
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QString::fromUtf8(testsupport::hostBinary()), {QString::fromLatin1(arg)});
        ASSERT_TRUE(host.waitForFinished(30000));
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("--screenshot <FILE>"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("--config <FILE>"))) << out.toStdString();
    }
}
