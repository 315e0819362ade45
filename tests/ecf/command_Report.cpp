// lalur-ecf report: the register of a year and tax written as PDF and XLSX, read back.
#include "BlockMExport.h"
#include "DataPacket.h"
#include "DemonstrationTable.h"
#include "EcfCommand.h"
#include "EcfFixture.h"
#include "Money.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// Runs the report subcommand for company 01 and reads its PDF and XLSX files back with pdftotext
// and unzip, through one helper that returns a program's standard output. The expected figures are
// not typed in for the most part: the tests compute them in process from the same database, with
// the register reader, the real profit computation or the block M export, and look for them in the
// extracted text. A helper program that fails is recorded as a test failure and yields an empty
// text, so the searches after it find nothing.
QString output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // The wait is limited to 60 seconds. It also returns false when the program could not be
    // started, so a machine without pdftotext or unzip ends up here too.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets its own fixture object, and with it an empty output directory that is removed
// when the test ends.
class ReportCommandTest : public EcfFixture {
protected:
    // Builds a report command line for company 01. A null tax leaves --tax out, which lets a test
    // see the default. The output option and its path are always the last two items: tests that
    // need a command without them take them off the end with removeLast.
    QStringList args(const char* tax, bool detail, const char* format, const QString& path) const
    {
        QStringList a = {QStringLiteral("report"),    QStringLiteral("--database"), database,
                         QStringLiteral("--company"), QStringLiteral("01"),         QStringLiteral("--year"),
                         QString::number(kYear)};
        if (tax) {
            a << QStringLiteral("--tax") << QString::fromLatin1(tax);
        }
        if (detail) {
            a << QStringLiteral("--detail");
        }
        a << QString::fromLatin1(format) << path;
        return a;
    }
    QTemporaryDir out;
};
ECF_ON_BOTH_DRIVERS(ReportCommandTest);

TEST_P(ReportCommandTest, ThePdfHoldsTheRegisterOfTheTaxWithItsTotals)
{
    ecf::RegisterSelection s = selection();
    const ecf::Register reg = ecf::RegisterReader::read(s);
    for (const char* tax : {"IRPJ", "CSLL"}) {
        SCOPED_TRACE(tax);
        const QString letter = QString::fromLatin1(tax).left(1);
        ecf::Cents additions = 0;
        const auto adjustments = reg.adjustmentsOf(letter);
        // Without this stop an empty list would make the call to first() below invalid.
        ASSERT_FALSE(adjustments.isEmpty());
        for (const ecf::Adjustment* a : adjustments) {
            // Only additions (kind A) count towards the expected total; an adjustment of another
            // kind adds 0.
            additions += a->kind == QLatin1String("A") ? a->amount : 0;
        }
        const QString pdf = out.filePath(QString::fromLatin1(tax) + QStringLiteral(".pdf"));
        const EcfRun r = runEcf(args(tax, true, "--pdf", pdf));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // -layout keeps the columns of a row on one line of text, which the patterns below depend
        // on; the final "-" sends the text to standard output.
        const QString text = output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Tributo: ") + QString::fromLatin1(tax)));
        EXPECT_TRUE(text.contains(QStringLiteral("Período: 01/01/%1 a 31/12/%1").arg(kYear)));
        EXPECT_TRUE(text.contains(QStringLiteral("Lista B")));
        // Only the first 20 characters are looked for, since a longer history could be broken
        // across lines in its column.
        EXPECT_TRUE(text.contains(adjustments.first()->history.left(20)));
        // The amount is escaped because the dot in a figure such as 1.000,00 would otherwise match
        // any character. The gap between label and amount depends on the layout, hence \s+.
        const QString totals =
            QStringLiteral("Total de Adições\\s+") + QRegularExpression::escape(ecf::money::displayText(additions));
        EXPECT_TRUE(text.contains(QRegularExpression(totals))) << totals.toStdString();
        // pdftotext ends each page with a form feed, so their count is the number of pages. With 3
        // pages the text must hold "Página 3 de 3", as arg fills both places of %1.
        const int pages = int(text.count(QLatin1Char('\f')));
        EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
    }
}

TEST_P(ReportCommandTest, TheSpreadsheetHasTheAdjustmentsAndWithDetailTheAccountLines)
{
    const QString summary = out.filePath(QStringLiteral("a.xlsx"));
    ASSERT_EQ(runEcf(args(nullptr, false, "--xlsx", summary)).exitCode, 0);
    const QString detailed = out.filePath(QStringLiteral("b.xlsx"));
    ASSERT_EQ(runEcf(args("IRPJ", true, "--xlsx", detailed)).exitCode, 0);
    const QString books =
        output(QStringLiteral("unzip"), {QStringLiteral("-p"), summary, QStringLiteral("xl/workbook.xml")});
    EXPECT_TRUE(books.contains(QStringLiteral("name=\"Lançamentos\"")));
    EXPECT_FALSE(books.contains(QStringLiteral("Contas e Lançamentos")));
    const QString detailBooks =
        output(QStringLiteral("unzip"), {QStringLiteral("-p"), detailed, QStringLiteral("xl/workbook.xml")});
    EXPECT_TRUE(detailBooks.contains(QStringLiteral("name=\"Contas e Lançamentos\"")));
    // Without --tax the report is the IRPJ's, as the screen starts.
    const QString resumo =
        output(QStringLiteral("unzip"), {QStringLiteral("-p"), summary, QStringLiteral("xl/worksheets/sheet2.xml")});
    // The tags around the text demand a cell that holds IRPJ and nothing else; a longer text that
    // mentions the tax would not match.
    EXPECT_TRUE(resumo.contains(QStringLiteral("<t>IRPJ</t>"))) << resumo.toStdString();
}

// The demonstration of the real profit: on standard output with --demonstracao, at the end of
// Lista A, and as a sheet of the spreadsheet; the same figures the computation gives.
TEST_P(ReportCommandTest, TheDemonstrationIsPrintedListedAndASheet)
{
    const ecf::Register reg = ecf::RegisterReader::read(selection());
    const lucro::Demonstration year =
        lucro::RealProfit::compute(reg.profit, *lucro::ProfitPeriod::of(kYear, QStringLiteral("A00")), "I");
    const lucro::Demonstration q4 =
        lucro::RealProfit::compute(reg.profit, *lucro::ProfitPeriod::of(kYear, QStringLiteral("T04")), "I");
    const QString realProfit =
        QStringLiteral("175\\s+Lucro real\\s+%1\\s+\\S+\\s+\\S+\\s+\\S+\\s+%2")
            .arg(QRegularExpression::escape(lucro::DemonstrationTable::amountText(year.value("175"))),
                 QRegularExpression::escape(lucro::DemonstrationTable::amountText(q4.value("175"))));
    QStringList a = args("IRPJ", false, "--demonstracao", {});
    // --demonstracao takes no file, so the empty path that args put after it has to go.
    a.removeLast();
    const EcfRun printed = runEcf(a);
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QString text = QString::fromUtf8(printed.out);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Demonstração do Lucro Real - empresa 01"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(realProfit))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("IRPJ devido (memória)")));

    const QString pdf = out.filePath(QStringLiteral("a.pdf"));
    ASSERT_EQ(runEcf(args("IRPJ", false, "--pdf", pdf)).exitCode, 0);
    const QString listed = output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(listed.contains(QStringLiteral("Demonstração do Lucro Real - IRPJ, ano %1").arg(kYear)));
    EXPECT_TRUE(listed.contains(QRegularExpression(realProfit))) << listed.toStdString();

    const QString xlsx = out.filePath(QStringLiteral("a.xlsx"));
    ASSERT_EQ(runEcf(args("IRPJ", false, "--xlsx", xlsx)).exitCode, 0);
    const QString books =
        output(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/workbook.xml")});
    EXPECT_TRUE(books.contains(QStringLiteral("name=\"Demonstração\""))) << books.toStdString();
}

// Lista Parte B: each account's opening, Part A, Part B and closing with their sides, as block
// M's M500 of the same database has them, and its movements; the spreadsheet the same.
TEST_P(ReportCommandTest, ListaParteBAgreesWithTheBlockMBalanceControl)
{
    // The movement must be in the table before the export below reads the database, so that the
    // expected balances and the report both include it. It belongs to tax C, so only the CSLL list
    // shows it.
    db->run(QStringLiteral("INSERT INTO LANCPARTEB (NRSEQLANCPARTEB, CDEMPRESA, DTLANCAMENT, CDCONTCTBLB, IDTRIBUTO, "
                           "VRLANCAMENT, IDINDICADOR, CDCONTCTBLBCTP, DSHISTORICO, IDREALIZACAO) "
                           "VALUES (1, '01', ?, '2.3.1.01.0003', 'C', 1000.0, 'BC', NULL, 'Base negativa do período', "
                           "'N')"),
            {classlib::dateToDays(QDate(kYear, 12, 31))});
    const ecf::BlockMExport block(selection(), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart());
    for (const char* tax : {"IRPJ", "CSLL"}) {
        SCOPED_TRACE(tax);
        const QString letter = QString::fromLatin1(tax).left(1);
        // Each entry is nine fields joined by spaces: the account, then amount and side for
        // opening, Part A, Part B and closing. The loop further down splits it at the spaces
        // again, so no field may contain one.
        QStringList balances; // M500 of the year as the report should show them
        for (const ecf::PeriodBlock& pb : block.block().periods) {
            for (const ecf::PartBBalance& b : pb.balances) {
                if (b.tax == letter) {
                    balances << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                                    .arg(b.account, ecf::money::displayText(b.absolute(b.opening)),
                                         QString(b.sideOf(b.opening)), ecf::money::displayText(b.absolute(b.partA)),
                                         QString(b.sideOf(b.partA)), ecf::money::displayText(b.absolute(b.partB)),
                                         QString(b.sideOf(b.partB)), ecf::money::displayText(b.absolute(b.closing())),
                                         QString(b.sideOf(b.closing())));
                }
            }
        }
        // Too short a list would let the comparison loop pass with little or nothing compared.
        ASSERT_GE(balances.size(), 3);
        // Both taxes write to the same path; each PDF is read back before the next run replaces
        // it.
        QStringList a = args(tax, false, "--pdf", out.filePath(QStringLiteral("partb.pdf")));
        a << QStringLiteral("--partb");
        const EcfRun r = runEcf(a);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString text =
            output(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), out.filePath(QStringLiteral("partb.pdf")), QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Lista Parte B"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Tributo: ") + QString::fromLatin1(tax)));
        for (const QString& expected : balances) {
            // For an account that opens with 45.000,00 D the pattern starts with the escaped code,
            // \s.* and the escaped amount, then \s+ and D. The \s after the code keeps a longer
            // code with the same beginning from matching, and .* passes over the description
            // without leaving the line.
            const QStringList parts = expected.split(QLatin1Char(' '));
            // The account's line: its code, then (after the description) the four amounts in order.
            QString pattern = QRegularExpression::escape(parts.first()) + QStringLiteral("\\s.*");
            for (int i = 1; i < parts.size(); ++i) {
                pattern += QRegularExpression::escape(parts.at(i)) + QStringLiteral("\\s+");
            }
            EXPECT_TRUE(text.contains(QRegularExpression(pattern))) << expected.toStdString();
        }
        if (letter == QLatin1String("C")) {
            EXPECT_TRUE(text.contains(QRegularExpression(
                QStringLiteral("31/12/%1\\s+Parte B\\s+BC\\s+Base negativa do período\\s+1.000,00\\s+D").arg(kYear))))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("45.000,00"))); // the typed opening of the loss
        }
    }
    QStringList x = args("CSLL", false, "--xlsx", out.filePath(QStringLiteral("partb.xlsx")));
    x << QStringLiteral("--partb");
    ASSERT_EQ(runEcf(x).exitCode, 0);
    const QString xlsx = out.filePath(QStringLiteral("partb.xlsx"));
    const QString books =
        output(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/workbook.xml")});
    EXPECT_TRUE(books.contains(QStringLiteral("name=\"Contas da Parte B\"")));
    EXPECT_TRUE(books.contains(QStringLiteral("name=\"Lançamentos da Parte B\"")));
    const QString accounts =
        output(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    EXPECT_TRUE(accounts.contains(QStringLiteral("2.3.1.01.0003")));
    // The cell stores the bare number, not the displayed text 37.000,00, and the tags keep a
    // longer number that ends in 37000 from matching.
    EXPECT_TRUE(accounts.contains(QStringLiteral("<v>37000</v>")))
        << accounts.toStdString(); // 45,000 D - 9,000 + 1,000
    const QString movements =
        output(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet2.xml")});
    EXPECT_TRUE(movements.contains(QStringLiteral("Base negativa do período")));
}

TEST_P(ReportCommandTest, ArgumentsItCannotUseAreRefused)
{
    const QString pdf = out.filePath(QStringLiteral("x.pdf"));
    struct Case {
        QStringList args;
        const char* says;
    };
    // Taking off both the option and its path leaves a report command that names no output at all.
    QStringList neither = args("IRPJ", false, "--pdf", pdf);
    neither.removeLast();
    neither.removeLast();
    QStringList both = args("IRPJ", false, "--pdf", pdf);
    both << QStringLiteral("--xlsx") << out.filePath(QStringLiteral("x.xlsx"));
    // The value "both" gets past the check of --tax in other subcommands, but a report covers a
    // single tax. The last row is a well-formed command that fails only when the file is written,
    // and it ends with 2 as well.
    const Case cases[] = {
        {neither, "informe --pdf ARQUIVO ou --xlsx ARQUIVO (um dos dois), ou --demonstracao"},
        {both, "informe --pdf ARQUIVO ou --xlsx ARQUIVO"},
        {args("both", false, "--pdf", pdf), "o relatório é de um tributo"},
        {args("IRPJ", true, "--pdf", pdf) << QStringLiteral("--partb"), "--partb e --detail"},
        {args("IRPJ", false, "--pdf", QStringLiteral("/nonexistent-dir/x.pdf")), "não foi possível gravar"},
    };
    for (const Case& c : cases) {
        const EcfRun r = runEcf(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    // Three of the rows name this path, so a refusal that came after writing had begun would leave
    // the file behind.
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
