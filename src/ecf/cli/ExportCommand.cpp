#include "CommandLine.h"
#include "Subcommands.h"

#include <QCoreApplication>

int runExport(int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine cmd(QStringLiteral("export"), QStringLiteral("Grava o bloco M da ECF (Parte A do e-Lalur e do e-Lacs)."));
    cmd.addOption({QStringLiteral("out"), QStringLiteral("Arquivo de saída (padrão: a saída padrão)."),
                   QStringLiteral("ARQUIVO")});
    if (const auto exit = cmd.parse(QCoreApplication::arguments())) {
        return *exit;
    }
    try {
        const ecf::Register reg = ecf::RegisterReader::read(cmd.selection());
        printError(QStringLiteral("%1 lançamentos lidos.").arg(reg.adjustments.size()));
    } catch (const ecf::ReadError& e) {
        printError(QStringLiteral("lalur-ecf export: %1").arg(e.message()));
        return 2;
    }
    return 0;
}
