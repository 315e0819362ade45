/*
 * Runs the tool to its end and captures both streams; a failed start, crash or two-minute timeout
 * yields exitCode -1 and no output.
 */
#include "EcfCommand.h"

#include <QProcess>

EcfRun runEcf(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(LALUR_ECF_BIN), arguments);
    EcfRun r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
