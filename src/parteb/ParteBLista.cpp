// "Lista Parte B": the preview of the accounts of the selection with their balance control and
// movements, as the list shows them (the server's figures), through the reports.
#include "Cli_parteb.h"

#include "DataPacket.h"
#include "Dialogs.h"
#include "RegisterData.h"
#include "ReportPrint.h"
#include "TComboBox.h"
#include "TMaskEdit.h"

#include <algorithm>

using classlib::TDataPacket;

namespace {

// Finds the column by name in the layout of p, so p must be the packet that row came from; a row
// of another packet would be read at the wrong index.
QVariant valueOf(const TDataPacket& p, const classlib::TRow& row, const char* name)
{
    return row.value(p.fieldIndex(QString::fromLatin1(name)));
}

} // namespace

// Takes the accounts from the grid's record set and the movements from m_parteA and m_lancamentos
// already in memory, joins them by account code, and hands the result to a modal preview. An
// account without movements is still listed, with an empty movement list.
void TfrmParteB::sbtListaAClick(QObject*)
{
    reports::RegisterData data;
    data.companyCode = empresa();
    data.companyName = medNmEmpresa->Text();
    data.start = QDate(ano(), 1, 1);
    data.end = QDate(ano(), 12, 31);
    data.tax = tributo();
    const TDataPacket contas = cdsContasParteB->Data();
    for (const classlib::TRow& r : contas.rows()) {
        reports::PartBAccount a;
        a.code = valueOf(contas, r, "CDCONTCTBLB").toString();
        a.description = valueOf(contas, r, "DSCONTA").toString();
        a.opening = valueOf(contas, r, "VRSALDOINI").toDouble();
        a.openingSide = valueOf(contas, r, "IDDCSALDOINI").toString();
        a.partA = valueOf(contas, r, "VRPARTEA").toDouble();
        a.partASide = valueOf(contas, r, "IDDCPARTEA").toString();
        a.partB = valueOf(contas, r, "VRPARTEB").toDouble();
        a.partBSide = valueOf(contas, r, "IDDCPARTEB").toString();
        a.closing = valueOf(contas, r, "VRSALDOFIM").toDouble();
        a.closingSide = valueOf(contas, r, "IDDCSALDOFIM").toString();
        // Part A goes in before Part B, which decides the order of movements of equal date after
        // the sort below.
        for (const classlib::TRow& m : m_parteA.rows()) {
            if (valueOf(m_parteA, m, "CDCONTCTBLB").toString() == a.code) {
                a.movements.append(
                    {classlib::daysToDate(valueOf(m_parteA, m, "DTLANCAMENT").toDouble()), QStringLiteral("Parte A"),
                     valueOf(m_parteA, m, "CDLANCAMENT").toString(), valueOf(m_parteA, m, "DSHISTLANC").toString(),
                     valueOf(m_parteA, m, "VRMOVIMENTO").toDouble(), valueOf(m_parteA, m, "IDDCMOVIMENTO").toString()});
            }
        }
        // One Part B entry can appear under two accounts: the one it was posted to and its
        // counterpart. When both codes are this account it is appended once, as the account's own.
        for (const classlib::TRow& m : m_lancamentos.rows()) {
            const QString own = valueOf(m_lancamentos, m, "CDCONTCTBLB").toString();
            const QString other = valueOf(m_lancamentos, m, "CDCONTCTBLBCTP").toString();
            if (own != a.code && other != a.code) {
                continue;
            }
            const QString indicator = valueOf(m_lancamentos, m, "IDINDICADOR").toString();
            // The counterpart takes the opposite side. CR on the own account gives true == true,
            // so C; the same CR seen from the counterpart gives true == false, so D. Any indicator
            // other than CR counts as D on the own account and C on the counterpart.
            const bool credit = (indicator == QLatin1String("CR")) == (own == a.code);
            const QString history = valueOf(m_lancamentos, m, "DSHISTORICO").toString();
            a.movements.append({classlib::daysToDate(valueOf(m_lancamentos, m, "DTLANCAMENT").toDouble()),
                                QStringLiteral("Parte B"), indicator,
                                own == a.code ? history : QStringLiteral("Contrapartida de %1: %2").arg(own, history),
                                valueOf(m_lancamentos, m, "VRLANCAMENT").toDouble(),
                                credit ? QStringLiteral("C") : QStringLiteral("D")});
        }
        // A stable sort keeps Part A ahead of Part B, and each in its packet's order, within one
        // day.
        std::stable_sort(
            a.movements.begin(), a.movements.end(),
            [](const reports::PartBMovement& x, const reports::PartBMovement& y) { return x.date < y.date; });
        data.partB.append(a);
    }
    // The dialog receives the same layout the model was built with, so both must share this one
    // object.
    auto layout = std::make_shared<const reports::ReportLayout>();
    auto model = std::make_shared<const reports::ReportModel>(
        reports::ReportModel::build(std::move(data), reports::ReportKind::PartB, *layout));
    reports::ReportPreviewDialog preview(model, layout, this);
    preview.setObjectName(QStringLiteral("frmListaParteB"));
    classlib::dialogs().ShowModal(&preview);
}
