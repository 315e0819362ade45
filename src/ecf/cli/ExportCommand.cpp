/*
 * Writes block M of a register to a file or to standard output, then lists the findings on
 * standard error. The whole block is built in memory before the output is touched, so a register
 * that cannot be read leaves an existing file as it was.
 */
#include "BlockMExport.h"
#include "CommandLine.h"
#include "FindingsFormat.h"
#include "Subcommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace {

// The whole file or nothing: an interrupted export never leaves half a block behind.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file that replaces the target on commit(). The tests run in
    // order, so a short write is never committed, and destroying the object without a commit
    // leaves the old file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

int runExport(int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine cmd(QStringLiteral("export"),
                    QStringLiteral("Grava o bloco M da ECF (registros M001 a M990, ISO-8859-1). A verificação de "
                                   "consistência roda antes; as inconsistências vão para a saída de erros."));
    cmd.addOption({QStringLiteral("out"), QStringLiteral("Arquivo de saída (padrão: a saída padrão)."),
                   QStringLiteral("ARQUIVO")});
    if (const auto exit = cmd.parse(QCoreApplication::arguments())) {
        return *exit;
    }
    try {
        const ecf::BlockMExport run(cmd.selection(), cmd.periods(), cmd.natures());
        const QByteArray bytes = run.file();
        if (cmd.isSet(QStringLiteral("out"))) {
            QString error;
            if (!writeFile(cmd.value(QStringLiteral("out")), bytes, &error)) {
                printError(QStringLiteral("lalur-ecf export: não foi possível gravar %1: %2")
                               .arg(cmd.value(QStringLiteral("out")), error));
                return 2;
            }
        } else {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        }
        if (!run.findings().isEmpty()) {
            // Trimmed because printError() adds its own line end.
            printError(ecf::findingsFormat::text(run.findings()).trimmed());
        }
        // The block has been written by now even when there are errors, so status 1 still comes
        // with a full output.
        return run.hasErrors() ? 1 : 0;
    } catch (const ecf::ReadError& e) {
        printError(QStringLiteral("lalur-ecf export: %1").arg(e.message()));
        return 2;
    }
}
