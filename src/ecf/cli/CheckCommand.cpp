#include "CommandLine.h"
#include "Subcommands.h"

#include <QCoreApplication>

int runCheck(int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine cmd(QStringLiteral("check"), QStringLiteral("Verifica a consistência do bloco M da ECF."));
    cmd.addOption({QStringLiteral("out"), QStringLiteral("Arquivo de saída (padrão: a saída padrão)."),
                   QStringLiteral("ARQUIVO")});
    if (const auto exit = cmd.parse(QCoreApplication::arguments())) {
        return *exit;
    }
    try {
        const ecf::Register reg = ecf::RegisterReader::read(cmd.selection());
        printError(QStringLiteral("%1 lançamentos lidos.").arg(reg.adjustments.size()));
    } catch (const ecf::ReadError& e) {
        printError(QStringLiteral("lalur-ecf check: %1").arg(e.message()));
        return 2;
    }
    return 0;
}
