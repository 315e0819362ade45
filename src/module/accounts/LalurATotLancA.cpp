// Total of the entries linked to the current account line.
#include "Cli_fsc41500.h"

#include "Routines.h"
#include "TMaskEdit.h"

#include <cmath>

namespace {

// An entry's signed amount in cents, rounded to two places first.
qint64 signedCents(const classlib::TRow& row, int amount, int side)
{
    const qint64 cents = std::llround(RoundDec(row.value(amount).toDouble(), 2) * 100);
    return row.value(side).toString() == QLatin1String("DB") ? -cents : cents;
}

} // namespace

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

    // The total follows the mirror's changes since it was last summed; rows replaced as a
    // whole, or another line's filter, sum the visible entries again.
    const int amount = cdsLancContEspelhoVRLANCAMENT->Index();
    const int side = cdsLancContEspelhoID->Index();
    const QString shown = cdsLancContEspelho->Filtered() ? cdsLancContEspelho->Filter() : QString();
    QVector<classlib::TRowChange> changes;
    if (m_totLanc.valid && m_totLanc.filter == shown
        && cdsLancContEspelho->ChangesSince(m_totLanc.lineage, m_totLanc.version, &changes)) {
        for (const classlib::TRowChange& c : changes) {
            if (c.op != classlib::TDeltaRow::Op::Insert && cdsLancContEspelho->InFilter(c.oldValues)) {
                m_totLanc.cents -= signedCents(c.oldValues, amount, side);
            }
            if (c.op != classlib::TDeltaRow::Op::Delete && cdsLancContEspelho->InFilter(c.newValues)) {
                m_totLanc.cents += signedCents(c.newValues, amount, side);
            }
        }
    } else {
        m_totLanc.cents = 0;
        const classlib::TDataPacket rows = cdsLancContEspelho->Data();
        for (const classlib::TRow& row : rows.rows()) {
            if (cdsLancContEspelho->InFilter(row)) {
                m_totLanc.cents += signedCents(row, amount, side);
            }
        }
    }
    m_totLanc.lineage = cdsLancContEspelho->RowsLineage();
    m_totLanc.version = cdsLancContEspelho->RowsVersion();
    m_totLanc.filter = shown;
    m_totLanc.valid = true;
    const double total = double(m_totLanc.cents) / 100;

    const QString pattern = QStringLiteral("#,##0.00");
    QString text;
    if (total > 0) {
        text = classlib::FormatFloat(pattern, std::fabs(total)) + QStringLiteral(" CR");
    } else if (total < 0) {
        text = classlib::FormatFloat(pattern, std::fabs(total)) + QStringLiteral(" DB");
    } else {
        text = classlib::FormatFloat(pattern, 0.0);
    }
    if (lalurAUnit.replicando) {
        m_totLancPendente = text; // shown once when the walk ends
    } else {
        medTotLancA->SetText(text);
    }
}
