#include "Subcommands.h"

const QList<Subcommand>& subcommands()
{
    static const QList<Subcommand> table{
        {"export", "grava o bloco M (registros M001 a M990) da ECF", &runExport},
        {"check", "verifica a consistência do bloco M antes de exportá-lo", &runCheck},
    };
    return table;
}
