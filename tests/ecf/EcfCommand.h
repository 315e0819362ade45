#pragma once

#include <QByteArray>
#include <QStringList>

// Runs the built lalur-ecf with the arguments and collects what it wrote.
struct EcfRun {
    int exitCode = -1;
    QByteArray out;
    QString err; // UTF-8 decoded
};
EcfRun runEcf(const QStringList& arguments);
