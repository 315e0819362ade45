/*
 * Reads a register and writes the report of one tax as PDF or XLSX, the demonstration of the real
 * profit as text, or both. The register is read once; helpers copy it into the report's own
 * structures, turning integer cents into amounts for display, and ReportModel lays out the result
 * for the writer. Standard output carries the demonstration alone, while the closing message and
 * failures go to standard error. The status is 0 or 2: unlike the check and the export, no
 * findings are reported here.
 */
#include "CommandLine.h"
#include "Subcommands.h"

#include "DemonstrationData.h"
#include "PartBControl.h"
#include "PdfOutput.h"
#include "ReportModel.h"
#include "XlsxOutput.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

namespace {

// For display only: 123456 cents become 1234.56. Sums belong before this call, in whole cents,
// because a double cannot hold most cent values exactly.
double amountOf(ecf::Cents cents)
{
    return double(cents) / 100.0;
}

// The register of one tax as the report reads it, in the reader's order.
reports::RegisterData reportData(const ecf::Register& reg, const QString& tax)
{
    reports::RegisterData data;
    data.companyCode = reg.company;
    data.companyName = reg.companyName;
    data.start = reg.from;
    data.end = reg.to;
    data.tax = tax;
    // The pointers lead into reg, but the fields are copied, so the result does not depend on reg
    // staying alive.
    for (const ecf::Adjustment* a : reg.adjustmentsOf(tax)) {
        reports::Adjustment out;
        out.date = a->date;
        out.code = a->code;
        out.description = a->description;
        out.kind = a->kind;
        out.relationship = a->relation;
        out.history = a->history;
        out.amount = amountOf(a->amount);
        out.partBAccount = a->partBAccount;
        for (const ecf::AccountLine& l : a->lines) {
            reports::AccountLine line;
            line.code = l.account;
            line.name = l.accountName;
            line.amount = amountOf(l.amount);
            line.side = l.side;
            for (const ecf::LinkedEntry& e : l.entries) {
                // Filled by position: date, number, item, history, amount, side. The order must
                // follow the report structure's fields.
                line.entries.append({e.date, e.number, e.item, e.history, amountOf(e.amount), e.side});
            }
            out.lines.append(line);
        }
        data.adjustments.append(out);
    }
    return data;
}

// The demonstration of the real profit of the year and its quarters, from the register read.
lucro::DemonstrationTable demonstration(const ecf::Register& reg, const QString& tax)
{
    QVector<lucro::Demonstration> periods;
    for (const QString& id : lucro::demonstrationPeriods()) {
        // The result of of() is dereferenced directly, so an id added to demonstrationPeriods()
        // must also be one that ProfitPeriod::of knows.
        periods.append(lucro::RealProfit::compute(reg.profit, *lucro::ProfitPeriod::of(reg.year, id), tax));
    }
    return lucro::DemonstrationTable::build(periods);
}

// The side is read from the sign: 5000 gives D, -5000 gives C. A zero has no sign of its own, so
// the caller chooses its letter; partBData() passes the account's nature.
QString sideOf(ecf::Cents signedAmount, QChar zero)
{
    return QString(signedAmount > 0 ? QLatin1Char('D') : signedAmount < 0 ? QLatin1Char('C') : zero);
}

// The Part B accounts of one tax with the year's balance control and their movements: the
// figures the server's control and block M's M500 compute, to the cent.
QList<reports::PartBAccount> partBData(const ecf::Register& reg, const QString& tax)
{
    QList<reports::PartBAccount> out;
    const ecf::PartBLedger& ledger = reg.partB;
    // The balances are computed over the whole ledger and both taxes, then filtered below. The
    // period kind is fixed to Annual, so --periods has no effect on this list.
    for (const ecf::PartBBalance& b :
         ecf::PartBControl::compute(ledger, ecf::periodsOf(reg.year, ecf::PeriodKind::Annual))) {
        if (b.tax != tax) {
            continue;
        }
        reports::PartBAccount a;
        a.code = b.account;
        // Null when the account has a balance but no stored data for this tax. It is still listed,
        // with a substitute description, so that its figures do not vanish from the report.
        const ecf::PartBAccount* stored = ledger.account(b.account, b.tax);
        a.description = stored ? stored->description : QStringLiteral("(conta sem dados da Parte B)");
        // Each signed balance is split into an amount without sign and a side letter, both taken
        // from the same figure. The pairs must stay together, or an amount would show under
        // another balance's side.
        a.opening = amountOf(b.absolute(b.opening));
        a.openingSide = QString(b.sideOf(b.opening));
        a.partA = amountOf(b.absolute(b.partA));
        a.partASide = QString(b.sideOf(b.partA));
        a.partB = amountOf(b.absolute(b.partB));
        a.partBSide = QString(b.sideOf(b.partB));
        a.closing = amountOf(b.absolute(b.closing()));
        a.closingSide = QString(b.sideOf(b.closing()));
        for (const ecf::PartBPartAMovement& m : ledger.partA) {
            // The ledger is scanned again for each account, so tax and year have to be tested here
            // as well as the account; movements dated in another year are left out.
            if (m.account == b.account && m.tax == tax && m.date.year() == reg.year) {
                // The sign moves from the amount to the side: -150000 cents are listed as 1500.00
                // with side C.
                a.movements.append({m.date, QStringLiteral("Parte A"), m.code, m.history,
                                    amountOf(m.signedAmount < 0 ? -m.signedAmount : m.signedAmount),
                                    sideOf(m.signedAmount, b.nature)});
            }
        }
        for (const ecf::PartBEntry& e : ledger.entries) {
            if (e.tax != tax || e.date.year() != reg.year) {
                continue;
            }
            // An entry can concern two accounts, and each of them lists it. One that names the
            // same account on both sides is listed once, by this first branch.
            if (e.account == b.account) {
                a.movements.append({e.date, QStringLiteral("Parte B"), e.indicator, e.history, amountOf(e.amount),
                                    sideOf(e.signedAmount(), b.nature)});
            } else if (e.counterpart == b.account) {
                // Seen from the counterpart the entry runs the other way, hence the negated sign:
                // a signed amount of 1000 cents shows as 10.00 D on the entry's account and 10.00
                // C here. The history names the account at the other end.
                a.movements.append({e.date, QStringLiteral("Parte B"), e.indicator,
                                    QStringLiteral("Contrapartida de %1: %2").arg(e.account, e.history),
                                    amountOf(e.amount), sideOf(-e.signedAmount(), b.nature)});
            }
        }
        // Part A movements were added first, then Part B entries, each in ledger order. The stable
        // sort keeps that order among movements of the same date, so the listing does not change
        // from run to run.
        std::stable_sort(
            a.movements.begin(), a.movements.end(),
            [](const reports::PartBMovement& x, const reports::PartBMovement& y) { return x.date < y.date; });
        out.append(a);
    }
    return out;
}

} // namespace

int runReport(int& argc, char** argv)
{
    // Fonts and the PDF writer need a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to be set before the QGuiApplication is made, since its constructor picks the
        // platform plugin. A platform already chosen in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    CommandLine cmd(QStringLiteral("report"),
                    QStringLiteral("Grava o registro da Parte A do ano em PDF (Lista A, ou Lista B com --detail) "
                                   "ou em planilha XLSX. O relatório é de um tributo: sem --tax, o do IRPJ. "
                                   "--periods não se aplica (o registro é o do ano)."));
    cmd.addOption({QStringLiteral("detail"),
                   QStringLiteral("Com a conta da Parte B, as contas contábeis e os lançamentos contábeis de cada "
                                  "lançamento (no XLSX, a planilha \"Contas e Lançamentos\").")});
    cmd.addOption({QStringLiteral("demonstracao"),
                   QStringLiteral("Escreve na saída padrão a Demonstração do Lucro Real do ano e dos trimestres (a "
                                  "Lista A e a planilha a trazem sempre).")});
    cmd.addOption({QStringLiteral("partb"),
                   QStringLiteral("A Lista Parte B: as contas da Parte B com saldo inicial, movimentos da Parte A e "
                                  "da Parte B e saldo final, e os seus lançamentos (no XLSX, as planilhas \"Contas "
                                  "da Parte B\" e \"Lançamentos da Parte B\").")});
    cmd.addOption({QStringLiteral("pdf"), QStringLiteral("Grava o relatório em PDF."), QStringLiteral("ARQUIVO")});
    cmd.addOption(
        {QStringLiteral("xlsx"), QStringLiteral("Grava o relatório em planilha XLSX."), QStringLiteral("ARQUIVO")});
    if (const auto exit = cmd.parse(QCoreApplication::arguments())) {
        return *exit;
    }
    const bool pdf = cmd.isSet(QStringLiteral("pdf"));
    const bool text = cmd.isSet(QStringLiteral("demonstracao"));
    const bool file = pdf || cmd.isSet(QStringLiteral("xlsx"));
    // One file at most, and at least one output: --pdf with --xlsx is refused, and so is neither
    // of them without --demonstracao. --demonstracao may go along with either file.
    if ((pdf && cmd.isSet(QStringLiteral("xlsx"))) || (!file && !text)) {
        printError(QStringLiteral("lalur-ecf report: informe --pdf ARQUIVO ou --xlsx ARQUIVO (um dos dois), ou "
                                  "--demonstracao."));
        return 2;
    }
    if (cmd.isSet(QStringLiteral("partb")) && cmd.isSet(QStringLiteral("detail"))) {
        printError(QStringLiteral("lalur-ecf report: --partb e --detail são relatórios diferentes: informe um deles."));
        return 2;
    }
    // One tax a report; without --tax, IRPJ, as the screen starts.
    ecf::RegisterSelection selection = cmd.selection();
    // isSet() is what separates the two cases: the option's default is "both", so without --tax
    // the selection holds both taxes and is narrowed to IRPJ, while a "both" typed by the user is
    // refused below.
    if (!cmd.isSet(QStringLiteral("tax"))) {
        selection.irpj = true;
        selection.csll = false;
    } else if (selection.irpj && selection.csll) {
        printError(QStringLiteral("lalur-ecf report: o relatório é de um tributo: informe --tax IRPJ ou --tax CSLL."));
        return 2;
    }
    // Exactly one of the two flags is true from here on.
    const QString tax = selection.irpj ? QStringLiteral("I") : QStringLiteral("C");
    // When only the demonstration is asked for, this value is not used: the function returns
    // before the file is written.
    const QString path = cmd.value(pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx"));
    try {
        const ecf::Register reg = ecf::RegisterReader::read(selection);
        // Computed even without --demonstracao, because the file's data takes the same table
        // through setDemonstration().
        const lucro::DemonstrationTable table = demonstration(reg, tax);
        if (text) {
            const QByteArray out =
                table
                    .text(QStringLiteral("Demonstração do Lucro Real - empresa %1 (%2), ano %3, %4")
                              .arg(reg.company, reg.companyName)
                              .arg(reg.year)
                              .arg(tax == QLatin1String("C") ? QStringLiteral("CSLL") : QStringLiteral("IRPJ")))
                    .toUtf8();
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            std::fflush(stdout);
            // The text was the only output asked for, so the report is not built.
            if (!file) {
                return 0;
            }
        }
        reports::RegisterData data = reportData(reg, tax);
        // Must come before build(), which takes the data over.
        reports::setDemonstration(data, table);
        const reports::ReportLayout layout;
        const bool partB = cmd.isSet(QStringLiteral("partb"));
        if (partB) {
            data.partB = partBData(reg, tax);
        }
        // data is moved into the model and must not be read afterwards; the counts in the closing
        // messages therefore come from model.data(). The same layout goes to build() and to
        // writePdf(), so that the pages are drawn with the measures they were divided by.
        const reports::ReportModel model =
            reports::ReportModel::build(std::move(data),
                                        partB                                 ? reports::ReportKind::PartB
                                        : cmd.isSet(QStringLiteral("detail")) ? reports::ReportKind::Detailed
                                                                              : reports::ReportKind::Summary,
                                        layout);
        QString error;
        const bool written =
            pdf ? reports::writePdf(model, layout, path, &error) : reports::writeXlsx(model, path, &error);
        // A demonstration already printed stays on standard output, even though the command then
        // ends with status 2.
        if (!written) {
            printError(QStringLiteral("lalur-ecf report: %1").arg(error));
            return 2;
        }
        // Not an error: printError() is used to keep this message out of standard output, where
        // the demonstration may have gone.
        if (partB) {
            printError(QStringLiteral("%1 gravado: %2 contas da Parte B, %3 página(s).")
                           .arg(path)
                           .arg(model.data().partB.size())
                           .arg(model.pages().size()));
        } else {
            printError(QStringLiteral("%1 gravado: %2 lançamentos, %3 página(s).")
                           .arg(path)
                           .arg(model.data().adjustments.size())
                           .arg(model.pages().size()));
        }
    } catch (const ecf::ReadError& e) {
        printError(QStringLiteral("lalur-ecf report: %1").arg(e.message()));
        return 2;
    }
    return 0;
}
