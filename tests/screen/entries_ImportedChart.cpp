// A company whose books came from its ECD (lalur-server --import-ecd on the server's database):
// F9 on an account line lists that company's own analytic accounts, and the picked code and
// name are the chart's, whole.
#include "EcdFileGenerator.h"
#include "ScreenDriver.h"
#include "ScreenFixture.h"
#include "TADOIBQuery.h"
#include "TDBGrid.h"
#include "TMaskEdit.h"
#include "TSpeedButton.h"
#include "TestPaths.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using classlib::TDataSetState;

namespace {

class ImportedChartTest : public ScreenFixture {
protected:
    // The order is fixed: the base SetUp comes first because the server's database path is needed,
    // then the books are written and imported, and last an adjustment is added for the imported
    // company. The screen loads company 03 only in the test body, after all of this.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        EcdBooks books;
        books.year = QDate::currentDate().year();
        books.cnpj = QStringLiteral("66777888000181");
        const QString path = dir.filePath(QStringLiteral("ECD.txt"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        writeEcd(out, books);
        // Closed before the import starts, so that buffered data is on disk when the other process
        // reads the file.
        out.close();
        QProcess import;
        import.start(QString::fromUtf8(testsupport::serverBinary()),
                     {QStringLiteral("--database"), server().databasePath(), QStringLiteral("--import-ecd"), path,
                      QStringLiteral("--company"), QStringLiteral("03")});
        // The exit code means something only once the process has ended, so the wait of up to 60
        // seconds is asserted first.
        ASSERT_TRUE(import.waitForFinished(60000));
        ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
        // Gives company 03 its single adjustment, the one record the test expects after load(). It
        // is dated 1 February of the same year as the books.
        testsupport::query(server().databasePath(),
                           QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, "
                                          "IDTIPOLANC, IDRELACAO, DSHISTLANC, VRLANCAMENT, IDTRIBUTO, NRSEQLALURA) "
                                          "VALUES ('03', ?, '2.02', 'Brindes', 'A', '2', 'Contas', 0, 'I', 900001)"),
                           {classlib::dateToDays(QDate(books.year, 2, 1))}, testsupport::Access::Write);
    }
    // Removes the folder and the ECD file in it when the fixture object is destroyed, so both last
    // for the whole test.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ImportedChartTest, F9ListsTheSelectedCompanysOwnChart)
{
    TfrmLalurA* s = screen();
    ASSERT_TRUE(driver().focus(s->medCdEmpresa));
    // Selects what the field holds, so that 03 replaces the company code instead of being added to
    // it.
    driver().pressKey(Qt::Key_A, Qt::ControlModifier);
    driver().typeText(QStringLiteral("03"));
    load();
    ASSERT_EQ(s->cdsLancParteA->RecordCount(), 1);
    // Its codes do not fit the host's picture: they are shown and typed as they are.
    EXPECT_TRUE(s->cdsContasLancParteACDCONTCTBL->EditMask.isEmpty());
    driver().click(s->sbtAlterar);
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    ASSERT_TRUE(s->pgcPadrao->SelectTab(s->tshFormulario->PageIndex()));
    ASSERT_TRUE(driver().focus(s->dbgContasLancParteA));
    driver().pressKey(Qt::Key_Insert);
    ASSERT_EQ(s->cdsContasLancParteA->State(), TDataSetState::Insert);
    ASSERT_TRUE(driver().selectColumn(s->dbgContasLancParteA, QStringLiteral("CDCONTCTBL")));

    QStringList offered;
    // Set up before F9 because the lookup runs during that key press. The callback walks the whole
    // query, notes each code and returns the position, from 0, of the row to pick: "3.2" is the
    // sixth code, so 5. It stays -1 if the code is not offered.
    dlg().expectLookup([&offered, s](classlib::TDataSource*) {
        int pick = -1;
        int row = 0;
        for (s->qryContCtbl->First(); !s->qryContCtbl->Eof(); s->qryContCtbl->Next(), ++row) {
            offered << s->qryContCtblCDCONTCTBL->AsString();
            if (offered.last() == QLatin1String("3.2")) {
                pick = row;
            }
        }
        return pick;
    });
    driver().pressKey(Qt::Key_F9);
    // The analytic accounts of company 03's chart, and none of the demo's.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("1.1.1.01"), QStringLiteral("1.1.1.02"), QStringLiteral("2.1.1.01"),
                                    QStringLiteral("2.3.1.01"), QStringLiteral("3.1"), QStringLiteral("3.2")}));
    EXPECT_EQ(s->cdsContasLancParteACDCONTCTBL->AsString(), QStringLiteral("3.2"));
    EXPECT_EQ(s->cdsContasLancParteANMCONTCTBL->AsString(), QString::fromUtf8("Despesas com Alimentação e Lanches"));
    // The record set was checked above; this checks that the grid also shows the code whole, with
    // no picture applied to it.
    const int row = testsupport::ScreenDriver::currentRow(s->dbgContasLancParteA);
    EXPECT_EQ(testsupport::ScreenDriver::cellText(s->dbgContasLancParteA, row, QStringLiteral("CDCONTCTBL")),
              QStringLiteral("3.2"));
}
