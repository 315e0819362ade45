// The package unit: the entries the host's loader calls.
#include "Cli_fsc41500.h"

#include <QDate>
#include <QtGlobal>

namespace {
const char* const kUnits[] = {"Pkg_fsc41500", "Cli_fsc41510", "Cli_fsc41520", "Cli_fsc41500", nullptr};
}

// Exceptions pass to the host, which guards its call.
extern "C" Q_DECL_EXPORT void IniProc()
{
    CriaLalurA();
}

// The screen at a selection and on one adjustment, for the host's findings of block M.
// Texts in UTF-8, dates "YYYY-MM-DD", tax "I" or "C"; the result is AbreSelecao's.
extern "C" Q_DECL_EXPORT int IniProcSelecao(const char* company, const char* from, const char* to, const char* tax,
                                            double nrSeqLalurA)
{
    return AbreSelecao(QString::fromUtf8(company), QDate::fromString(QString::fromUtf8(from), Qt::ISODate),
                       QDate::fromString(QString::fromUtf8(to), Qt::ISODate), QString::fromUtf8(tax), nrSeqLalurA);
}

// The host's Fiscal menu: the demonstration of the real profit of a company's year ("I" or "C").
extern "C" Q_DECL_EXPORT int IniProcDemonstracao(const char* company, int year, const char* tax)
{
    return AbreDemonstracao(QString::fromUtf8(company), year, QString::fromUtf8(tax));
}

// The dialog units keep no state that needs initializing; the screen unit runs last.
extern "C" Q_DECL_EXPORT void Initialize()
{
    Cli_fsc41500_Initialization();
}

extern "C" Q_DECL_EXPORT void Finalize()
{
    Cli_fsc41500_Finalization();
}

// A null-terminated list of the package's unit names.
extern "C" Q_DECL_EXPORT const char* const* GetPackageInfoTable()
{
    return kUnits;
}
