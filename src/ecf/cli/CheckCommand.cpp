/*
 * Runs the block M consistency check for one register and prints the findings on standard output,
 * as text or JSON. CommandLine turns the arguments into a selection and BlockMExport does the
 * work. Messages about bad arguments or an unreadable register go to standard error, so the output
 * can be piped.
 */
#include "BlockMExport.h"
#include "CommandLine.h"
#include "FindingsFormat.h"
#include "Subcommands.h"

#include <QCoreApplication>
#include <cstdio>

int runCheck(int& argc, char** argv)
{
    // Must exist before CommandLine, which may install a translator, and before arguments() is
    // read.
    QCoreApplication app(argc, argv);
    CommandLine cmd(QStringLiteral("check"),
                    QStringLiteral("Verifica a consistência do bloco M da ECF e lista as inconsistências "
                                   "(erros e avisos) com os valores comparados."));
    cmd.addOption({QStringLiteral("format"), QStringLiteral("text (padrão) ou json."), QStringLiteral("text|json"),
                   QStringLiteral("text")});
    // Tests whether a status is present, not its value: the 0 returned after --help ends the
    // command too.
    if (const auto exit = cmd.parse(QCoreApplication::arguments())) {
        return *exit;
    }
    const QString format = cmd.value(QStringLiteral("format")).toLower();
    if (format != QLatin1String("text") && format != QLatin1String("json")) {
        printError(QStringLiteral("lalur-ecf check: --format deve ser text ou json, não %1.\n"
                                  "'lalur-ecf check --help' mostra as opções.")
                       .arg(cmd.value(QStringLiteral("format"))));
        return 2;
    }
    try {
        const ecf::BlockMExport run(cmd.selection(), cmd.periods(), cmd.natures());
        const QByteArray out = format == QLatin1String("json") ? ecf::findingsFormat::json(run.findings())
                                                               : ecf::findingsFormat::text(run.findings()).toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
        // Status 1 means the check ran and found errors; 2 means it could not run.
        return run.hasErrors() ? 1 : 0;
    } catch (const ecf::ReadError& e) {
        printError(QStringLiteral("lalur-ecf check: %1").arg(e.message()));
        return 2;
    }
}
