/*
 * Holds the one table of subcommands, built on first use and shared by the help text and the
 * dispatcher.
 */
#include "Subcommands.h"

const QList<Subcommand>& subcommands()
{
    static const QList<Subcommand> table{
        {"export", "grava o bloco M (registros M001 a M990) da ECF", &runExport},
        {"check", "verifica a consistência do bloco M antes de exportá-lo", &runCheck},
        {"report", "grava o registro da Parte A em PDF ou em planilha XLSX", &runReport},
    };
    return table;
}
