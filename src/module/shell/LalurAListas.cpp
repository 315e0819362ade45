// The list and print commands: Lista A and Lista B preview the register of the loaded
// selection as the list shows it (Lista B with the detail of every adjustment, read from the
// server the way the detail page reads it); Imprimir prints what Lista A previews.
#include "Cli_fsc41500.h"

#include "ClientDataSet.h"
#include "DataPacket.h"
#include "DemonstrationData.h"
#include "Dialogs.h"
#include "RegisterData.h"
#include "ReportPainter.h"
#include "ReportPrint.h"
#include "Routines.h"
#include "TComboBox.h"
#include "TLocalizar.h"
#include "TMaskEdit.h"

#include <QPrintDialog>
#include <QPrinter>

using classlib::daysToDate;
using classlib::TClientDataSet;
using classlib::TDataPacket;

namespace {

// Kind "R" is left out whatever its relationship, so such an adjustment costs no server call. Of
// the other kinds, a relationship beginning with 2 or 3 has account lines to read.
bool hasDetail(const reports::Adjustment& a)
{
    return a.kind != QLatin1String("R") && amountFromAccounts(a.relationship);
}

// Gives back the packet in one element of a server answer. An element of another type is shown as
// an error, and MensErro with true raises, so the conversion below runs only on a real packet.
TDataPacket packetOf(const QVariant& element)
{
    if (element.typeId() != qMetaTypeId<TDataPacket>()) {
        MensErro(element.toString(), true); // the server's error text
    }
    return element.value<TDataPacket>();
}

// The account lines of an adjustment with their linked entries, in the server's order.
QList<reports::AccountLine> readLines(rpc::TNetConnection* net, double nrSeqLalurA)
{
    // One call brings both sets: element 0 holds the account lines, element 1 the entries linked
    // to them. QVariantList::value gives an invalid QVariant for an index past the end, so a short
    // answer ends in packetOf's error and not in an out-of-range read.
    const QVariantList elements =
        CheckResultServ(net->call(QStringLiteral("getContasLancParteA"), {nrSeqLalurA}), true, 0).toList();
    TClientDataSet contas;
    contas.SetData(packetOf(elements.value(0)));
    TClientDataSet lancs;
    lancs.SetData(packetOf(elements.value(1)));

    QList<reports::AccountLine> lines;
    // Holds indexes and not pointers, because appending to lines can move its elements.
    QHash<double, int> lineOf; // NRSEQCONTLALURA -> index in lines
    for (contas.First(); !contas.Eof(); contas.Next()) {
        reports::AccountLine l;
        l.code = contas.FieldByName(QStringLiteral("CDCONTCTBL"))->AsString();
        l.name = contas.FieldByName(QStringLiteral("NMCONTCTBL"))->AsString();
        l.amount = contas.FieldByName(QStringLiteral("VRCDCONTCTBL"))->AsFloat();
        l.side = contas.FieldByName(QStringLiteral("ID"))->AsString();
        // Taken before the append, so the size is the index the line is about to get: 0 for the
        // first, 1 for the second.
        lineOf.insert(contas.FieldByName(QStringLiteral("NRSEQCONTLALURA"))->AsFloat(), int(lines.size()));
        lines.append(l);
    }
    for (lancs.First(); !lancs.Eof(); lancs.Next()) {
        // An entry whose number matches no account line has nowhere to be printed and is skipped.
        const auto at = lineOf.constFind(lancs.FieldByName(QStringLiteral("NRSEQCONTLALURA"))->AsFloat());
        if (at == lineOf.constEnd()) {
            continue;
        }
        reports::LinkedEntry e;
        e.date = daysToDate(lancs.FieldByName(QStringLiteral("DTLANCCONT"))->AsDateTime());
        e.number = lancs.FieldByName(QStringLiteral("NRLANCCONT"))->AsString();
        e.item = lancs.FieldByName(QStringLiteral("NRSEQLANC"))->AsString();
        e.history = lancs.FieldByName(QStringLiteral("DSHISTLANC"))->AsString();
        e.amount = lancs.FieldByName(QStringLiteral("VRLANCAMENT"))->AsFloat();
        e.side = lancs.FieldByName(QStringLiteral("ID"))->AsString();
        lines[at.value()].entries.append(e);
    }
    return lines;
}

} // namespace

// Collects the header, the visible rows and then one of two extras: the demonstration when detalhe
// is false, the account lines when it is true. Server errors raise out of here, so the callers
// open no preview or print dialog on partial data.
reports::RegisterData TfrmLalurA::DadosRelatorio(bool detalhe)
{
    reports::RegisterData data;
    data.companyCode = medCdEmpresa->text().trimmed();
    data.companyName = medNmEmpresa->Text();
    // The period is the one of the last load, not the text now in the date edits, so it agrees
    // with the rows in the list.
    data.start = daysToDate(dtInicial);
    data.end = daysToDate(dtFinal);
    data.tax = cboTributo->Text().left(1);
    // The visible rows in list order, read without moving the list's cursor.
    const int rows = cdsLancParteA->RecordCount();
    // Runs parallel to data.adjustments: numbers[i] is the NRSEQLALURA of adjustment i, needed
    // later to ask for its lines. Both lists must be appended to together.
    QList<double> numbers;
    for (int r = 0; r < rows; ++r) {
        cdsLancParteA->withVisibleRow(r, [&] {
            reports::Adjustment a;
            a.date = daysToDate(cdsLancParteADTLANCAMENT->AsDateTime());
            a.code = cdsLancParteACDLANCAMENT->AsString();
            a.description = cdsLancParteADSLANCAMENT->AsString();
            a.kind = cdsLancParteAIDTIPOLANC->AsString();
            a.relationship = cdsLancParteAIDRELACAO->AsString();
            a.history = cdsLancParteADSHISTLANC->AsString();
            a.amount = cdsLancParteAVRLANCAMENT->AsFloat();
            a.partBAccount = cdsLancParteACDCONTCTBLB->AsString();
            data.adjustments.append(a);
            numbers.append(cdsLancParteANRSEQLALURA->AsFloat());
        });
    }
    if (!detalhe) {
        // Lista A ends with the demonstration of the real profit of the selection's year.
        const int year = daysToDate(dtInicial).year();
        QVector<lucro::Demonstration> periods;
        for (const QString& p : lucro::demonstrationPeriods()) {
            // One call for each period, in the order demonstrationPeriods gives, which is also the
            // order the table is built from.
            periods.append(lucro::Demonstration::fromVariant(CheckResultServ(
                netLalurA->call(QStringLiteral("getDemonstracao"), {data.companyCode, double(year), p, data.tax}), true,
                0)));
        }
        reports::setDemonstration(data, lucro::DemonstrationTable::build(periods));
    }
    if (detalhe) {
        // There is one server call for each adjustment with detail, so a long list takes time. The
        // scope releases the indication even when a read raises.
        BusyScope busy(6);
        for (int i = 0; i < data.adjustments.size(); ++i) {
            if (hasDetail(data.adjustments.at(i))) {
                // Adjustments that fail the test keep an empty list of lines.
                data.adjustments[i].lines = readLines(netLalurA, numbers.at(i));
            }
        }
    }
    return data;
}

namespace {

// Builds the report and shows it modally. The dialog can live on the stack because ShowModal
// returns only once it is closed.
void showPreview(TfrmLalurA* form, reports::RegisterData data, reports::ReportKind kind)
{
    // The same layout object goes to the model and to the dialog, so the pages are shown with the
    // measures they were divided by.
    auto layout = std::make_shared<const reports::ReportLayout>();
    auto model =
        std::make_shared<const reports::ReportModel>(reports::ReportModel::build(std::move(data), kind, *layout));
    reports::ReportPreviewDialog preview(model, layout, form);
    classlib::dialogs().ShowModal(&preview);
}

} // namespace

void TfrmLalurA::sbtListaAClick(QObject*)
{
    showPreview(this, DadosRelatorio(false), reports::ReportKind::Summary);
}

void TfrmLalurA::sbtListaBClick(QObject*)
{
    showPreview(this, DadosRelatorio(true), reports::ReportKind::Detailed);
}

void TfrmLalurA::sbtImprimirClick(QObject*)
{
    const reports::ReportLayout layout;
    // Built before the dialog opens, since the dialog needs the subtitle for its title and the
    // number of pages for its range.
    const reports::ReportModel model =
        reports::ReportModel::build(DadosRelatorio(false), reports::ReportKind::Summary, layout);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Lista A")); // also the name offered for a PDF
    // The page is prepared before the dialog, so the dialog starts from these settings.
    reports::ReportPainter::preparePage(&printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("frmImprimir"));
    dialog.setWindowTitle(QStringLiteral("Imprimir: ") + model.subtitle());
    dialog.setMinMax(1, int(model.pages().size()));
    // Any other answer leaves without printing.
    if (classlib::dialogs().ShowModal(&dialog) == classlib::mrOk) {
        BusyScope busy(6);
        if (!reports::printReport(model, layout, &printer)) {
            // With no printer name, as when the output goes to a file, the message names the file
            // instead.
            MensErro(QStringLiteral("Não foi possível imprimir em %1.")
                         .arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName()),
                     true);
        }
    }
}
