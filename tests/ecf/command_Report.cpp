// lalur-ecf report: the register of a year and tax written as PDF and XLSX, read back.
#include "DemonstrationTable.h"
#include "EcfCommand.h"
#include "EcfFixture.h"
#include "Money.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportCommandTest : public EcfFixture {
protected:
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
        ASSERT_FALSE(adjustments.isEmpty());
        for (const ecf::Adjustment* a : adjustments) {
            additions += a->kind == QLatin1String("A") ? a->amount : 0;
        }
        const QString pdf = out.filePath(QString::fromLatin1(tax) + QStringLiteral(".pdf"));
        const EcfRun r = runEcf(args(tax, true, "--pdf", pdf));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString text = output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Tributo: ") + QString::fromLatin1(tax)));
        EXPECT_TRUE(text.contains(QStringLiteral("Período: 01/01/%1 a 31/12/%1").arg(kYear)));
        EXPECT_TRUE(text.contains(QStringLiteral("Lista B")));
        EXPECT_TRUE(text.contains(adjustments.first()->history.left(20)));
        const QString totals =
            QStringLiteral("Total de Adições\\s+") + QRegularExpression::escape(ecf::money::displayText(additions));
        EXPECT_TRUE(text.contains(QRegularExpression(totals))) << totals.toStdString();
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

TEST_P(ReportCommandTest, ArgumentsItCannotUseAreRefused)
{
    const QString pdf = out.filePath(QStringLiteral("x.pdf"));
    struct Case {
        QStringList args;
        const char* says;
    };
    QStringList neither = args("IRPJ", false, "--pdf", pdf);
    neither.removeLast();
    neither.removeLast();
    QStringList both = args("IRPJ", false, "--pdf", pdf);
    both << QStringLiteral("--xlsx") << out.filePath(QStringLiteral("x.xlsx"));
    const Case cases[] = {
        {neither, "informe --pdf ARQUIVO ou --xlsx ARQUIVO (um dos dois), ou --demonstracao"},
        {both, "informe --pdf ARQUIVO ou --xlsx ARQUIVO"},
        {args("both", false, "--pdf", pdf), "o relatório é de um tributo"},
        {args("IRPJ", false, "--pdf", QStringLiteral("/nonexistent-dir/x.pdf")), "não foi possível gravar"},
    };
    for (const Case& c : cases) {
        const EcfRun r = runEcf(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
