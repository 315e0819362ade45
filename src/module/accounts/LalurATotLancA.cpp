// Total of the entries linked to the current account line.
#include "Cli_fsc41500.h"

#include "Routines.h"
#include "TMaskEdit.h"

#include <cmath>

void TfrmLalurA::AtualizaTotLancA()
{
    // The mirror shows the same entries as the grid, so the duplicate checks see only them.
    // The filter changes only with the account line; setting it before the copy filters once.
    const QString filter = cdsLancCont->Filter();
    const bool filtered = !filter.isEmpty();
    if (cdsLancContEspelho->Filter() != filter || cdsLancContEspelho->Filtered() != filtered) {
        cdsLancContEspelho->SetFiltered(false);
        if (filtered) {
            cdsLancContEspelho->SetFilter(filter);
            cdsLancContEspelho->SetFiltered(true);
        }
    }
    cdsLancContEspelho->SetData(cdsLancCont->Data());

    double total = 0;
    for (cdsLancContEspelho->First(); !cdsLancContEspelho->Eof(); cdsLancContEspelho->Next()) {
        double amount = RoundDec(cdsLancContEspelhoVRLANCAMENT->AsFloat(), 2);
        if (cdsLancContEspelhoID->AsString() == QLatin1String("DB")) {
            amount = -amount;
        }
        total += amount;
    }
    // Each term has two decimals; rounding the sum keeps binary residue from showing a side.
    total = RoundDec(total, 2);

    const QString pattern = QStringLiteral("#,##0.00");
    QString text;
    if (total > 0) {
        text = classlib::FormatFloat(pattern, std::fabs(total)) + QStringLiteral(" CR");
    } else if (total < 0) {
        text = classlib::FormatFloat(pattern, std::fabs(total)) + QStringLiteral(" DB");
    } else {
        text = classlib::FormatFloat(pattern, 0.0);
    }
    medTotLancA->SetText(text);
}
