/*
 * Runs the host program as a separate process and judges it from outside, by its exit code, its
 * two output streams and the PNG it writes. Each test skips itself when the binary doesn't exist,
 * then gives its arguments to runHost, which waits for the end and returns the outcome as a
 * HostRun. Screenshots go to a temporary directory that is removed with the test.
 */
#include "TestPaths.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct HostRun {
    int exitCode = -1;
    QString errors;
    QString output;
};

HostRun runHost(const QStringList& args)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform lets the host render its window on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(testsupport::hostBinary(), args);
    HostRun run;
    // After 60 seconds the process is killed and waited for, and the run keeps its defaults: exit
    // code -1 and empty texts.
    if (!host.waitForFinished(60000)) {
        host.kill();
        host.waitForFinished();
        return run;
    }
    // A crash also gives -1, as exitCode() is meaningful only after a normal exit.
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.errors = QString::fromUtf8(host.readAllStandardError());
    run.output = QString::fromUtf8(host.readAllStandardOutput());
    return run;
}

} // namespace

TEST(HostTest, ScreenshotOfTheMainWindowWithoutModule)
{
    if (!QFileInfo::exists(testsupport::hostBinary())) {
        GTEST_SKIP() << "lalur-host not built";
    }
    QTemporaryDir dir;
    const QString png = dir.filePath("main.png");
    const HostRun run = runHost({"--screenshot", png});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 800);
}

TEST(HostTest, MissingModuleIsReportedAndFailsTheScreenshot)
{
    if (!QFileInfo::exists(testsupport::hostBinary())) {
        GTEST_SKIP() << "lalur-host not built";
    }
    QTemporaryDir dir;
    const HostRun run = runHost({"--modules", dir.path(), "--open", "fsc41500", "--screenshot", dir.filePath("x.png")});
    // Exactly 1, which tells a reported error from a crash or a timeout (-1).
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("Módulo não encontrado")) << run.errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("x.png"))) << "the main window is still rendered";
}

TEST(HostTest, QtsOwnTextsArePortuguese)
{
    if (!QFileInfo::exists(testsupport::hostBinary())) {
        GTEST_SKIP() << "lalur-host not built";
    }
    // The usage is written by Qt itself: in Portuguese only with Qt's translation loaded,
    // the same that gives the message boxes "Sim" and "Não".
    const HostRun run = runHost({"--help"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Opções:"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Mostra a ajuda"))) << run.output.toStdString();
}
