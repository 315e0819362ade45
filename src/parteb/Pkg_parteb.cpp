// The package unit: the entries the host's loader calls.
#include "Cli_parteb.h"

#include <QtGlobal>

namespace {
const char* const kUnits[] = {"Pkg_parteb", "Cli_parteb", nullptr};
}

// Exceptions pass to the host, which guards its call.
extern "C" Q_DECL_EXPORT void IniProc()
{
    CriaParteB();
}

extern "C" Q_DECL_EXPORT void Initialize()
{
    Cli_parteb_Initialization();
}

extern "C" Q_DECL_EXPORT void Finalize()
{
    Cli_parteb_Finalization();
}

// A null-terminated list of the package's unit names.
extern "C" Q_DECL_EXPORT const char* const* GetPackageInfoTable()
{
    return kUnits;
}
