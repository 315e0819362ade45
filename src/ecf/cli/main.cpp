// lalur-ecf SUBCOMMAND --database PATH-or-URL --company CC --year YYYY [options]
// The register outside the screen, read-only from the server's database.
#include "Subcommands.h"

#include <cstdio>
#include <cstring>

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when it accompanies an
// error.
void usage(std::FILE* to)
{
    std::fputs("Uso: lalur-ecf SUBCOMANDO --database ARQUIVO-ou-URL --company CC --year AAAA [opções]\n\n"
               "Subcomandos:\n",
               to);
    for (const Subcommand& s : subcommands()) {
        std::fprintf(to, "  %-8s %s\n", s.name, s.summary);
    }
    std::fputs("\n'lalur-ecf SUBCOMANDO --help' mostra as opções de cada um.\n"
               "Saída: 0 sem erros (avisos permitidos), 1 a verificação encontrou erros, "
               "2 argumentos inválidos ou banco de dados ilegível.\n",
               to);
}

} // namespace

// Only argv[1] is examined here. Help words are tested before the table, and "export --help" goes
// on to runExport with its arguments untouched.
int main(int argc, char** argv)
{
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        usage(stdout);
        return 0;
    }
    for (const Subcommand& s : subcommands()) {
        if (std::strcmp(argv[1], s.name) == 0) {
            // The subcommand's return value becomes the process exit status unchanged; an
            // unmatched name falls out of the loop and ends with 2.
            return s.run(argc, argv);
        }
    }
    std::fprintf(stderr, "lalur-ecf: subcomando desconhecido: %s\n\n", argv[1]);
    usage(stderr);
    return 2;
}
