#pragma once

#include <QList>

// The subcommands of lalur-ecf. Each runs with the whole command line (argv[1] is its name),
// makes the application object it needs, and returns the exit status: 0 done (warnings
// allowed), 1 the check found errors, 2 bad arguments or an unreadable database.
struct Subcommand {
    const char* name;
    const char* summary; // one line of the command's --help
    int (*run)(int& argc, char** argv);
};

const QList<Subcommand>& subcommands();

int runExport(int& argc, char** argv);
int runCheck(int& argc, char** argv);
int runReport(int& argc, char** argv);
