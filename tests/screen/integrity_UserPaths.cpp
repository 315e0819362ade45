// What a user does on the demo adjustments that once lost or corrupted stored data: a posting
// linked twice, a refused save or deletion, a code posted by moving off the row, a line moved
// to another account under its entries. Keys, clicks and the server's database.
#include "adjustments_AdjustmentTestBase.h"

#include "ScreenDriver.h"
#include "TDBGrid.h"
#include "TSpeedButton.h"
#include "TestPaths.h"

#include <QProcess>

using classlib::TDataSetState;

namespace {

class UserPathTest : public AdjustmentTest {
protected:
    // One value read from the server's database file.
    QVariant stored(const QString& sql, const QVariantList& binds = {})
    {
        return server().query(sql, binds).value(0).value(0);
    }
    int storedCount(const QString& sql, const QVariantList& binds = {}) { return stored(sql, binds).toInt(); }
    // Another user's change, straight into the server's database.
    void changeStored(const QString& sql)
    {
        testsupport::query(server().databasePath(), sql, {}, testsupport::Access::Write);
    }
    // Opens the cell's editor (F2) and types the digits of a masked cell over it from its start.
    void typeOver(classlib::TDBGrid* grid, const QString& field, const QString& digits)
    {
        ASSERT_TRUE(driver().selectColumn(grid, field));
        driver().pressKey(Qt::Key_F2);
        driver().pressKey(Qt::Key_Home);
        driver().typeText(digits);
    }
    int linesOf2_02()
    {
        return storedCount(QStringLiteral("SELECT COUNT(*) FROM CONTASLANCPARTEA WHERE NRSEQLALURA = 4"));
    }
    int entriesOf2_02()
    {
        return storedCount(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR WHERE NRSEQCONTLALURA IN "
                                          "(SELECT NRSEQCONTLALURA FROM CONTASLANCPARTEA WHERE NRSEQLALURA = 4)"));
    }
    QStringList checkerProblems()
    {
        QProcess check;
        check.start(QString::fromUtf8(testsupport::serverBinary()),
                    {QStringLiteral("--check"), QStringLiteral("--database"), server().databasePath()});
        check.waitForFinished(30000);
        const QString out = QString::fromUtf8(check.readAllStandardOutput());
        if (check.exitCode() == 0) {
            return {};
        }
        // changeStored() writes past the server, so the audit trail rightly misses those rows;
        // what these tests look at is the rest.
        QStringList problems = out.split(u'\n', Qt::SkipEmptyParts);
        problems.removeIf([](const QString& p) { return p.contains(QStringLiteral("auditoria")); });
        return problems;
    }

    // Clicks the adjustment's row in the list.
    void clickAdjustment(const QString& code)
    {
        TfrmLalurA* s = screen();
        ASSERT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("CDLANCAMENT"), code)) << code.toStdString();
        const int row = testsupport::ScreenDriver::currentRow(s->dbgPadrao);
        ASSERT_TRUE(driver().selectCell(s->dbgPadrao, row, QStringLiteral("CDLANCAMENT")));
        ASSERT_EQ(s->cdsLancParteACDLANCAMENT->AsString(), code);
    }
    void openDetail()
    {
        ASSERT_TRUE(screen()->pgcPadrao->SelectTab(screen()->tshFormulario->PageIndex()));
        ASSERT_EQ(screen()->pgcPadrao->ActivePage(), screen()->tshFormulario);
    }
    // Opens the cell's editor (F2) and types the date's digits over its mask.
    void typeDate(classlib::TDBGrid* grid, const QString& field, double days)
    {
        typeOver(grid, field, classlib::daysToDate(days).toString(QStringLiteral("ddMMyyyy")));
    }
};

// Demo adjustment 2.02: one line of account 4.1.1.01.0004 with 23 linked postings, stored
// with the account in each entry. Linking posting 000011 item 1 again is refused, as it was
// only for entries saved by the screen.
TEST_F(UserPathTest, APostingLinkedToTheLineCannotBeLinkedAgain)
{
    load();
    TfrmLalurA* s = screen();
    const double day = stored(QStringLiteral("SELECT DTLANCCONT FROM LANCCONTLALUR WHERE NRSEQCONTLALURA = 1 AND "
                                             "NRLANCCONT = '000011' AND NRSEQLANC = '1'"))
                           .toDouble();
    ASSERT_GT(day, 0.0) << "posting 000011 item 1 is linked to the demo line";
    clickAdjustment(QStringLiteral("2.02"));
    driver().click(s->sbtAlterar);
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    openDetail();
    ASSERT_TRUE(driver().focus(s->dbgContasLancParteA));
    ASSERT_TRUE(driver().focus(s->dbgLancContas));
    driver().pressKey(Qt::Key_Insert);
    ASSERT_EQ(s->cdsLancCont->State(), TDataSetState::Insert);
    EXPECT_EQ(s->cdsLancContCDCONTCTBL->AsString(), QStringLiteral("4.1.1.01.0004"))
        << "a new entry names its line's account";
    typeDate(s->dbgLancContas, QStringLiteral("DTLANCCONT"), day);
    ASSERT_TRUE(driver().selectColumn(s->dbgLancContas, QStringLiteral("NRLANCCONT")));
    ASSERT_EQ(s->cdsLancContDTLANCCONT->AsDateTime(), day);
    dlg().expectLookup([](classlib::TDataSource* source) {
        classlib::TClientDataSet* found = source->DataSet();
        int row = 0;
        for (found->First(); !found->Eof(); found->Next(), ++row) {
            if (found->FieldByName(QStringLiteral("NRLANCCONT"))->AsString() == QLatin1String("000011")
                && found->FieldByName(QStringLiteral("NRSEQLANC"))->AsString() == QLatin1String("1")) {
                return row;
            }
        }
        return -1;
    });
    driver().pressEllipsis(s->dbgLancContas);
    ASSERT_EQ(s->cdsLancContNRLANCCONT->AsString(), QStringLiteral("000011"));
    dlg().expectError(QStringLiteral("Lançamento contábil já relacionado para conta informada."));
    driver().click(s->sbtConfirmar);

    EXPECT_EQ(s->cdsLancCont->State(), TDataSetState::Insert);
    EXPECT_EQ(storedCount(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR WHERE NRSEQCONTLALURA = 1")), 23);
    EXPECT_DOUBLE_EQ(
        stored(QStringLiteral("SELECT VRCDCONTCTBL FROM CONTASLANCPARTEA WHERE NRSEQCONTLALURA = 1")).toDouble(),
        -16208.98);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT VRLANCAMENT FROM LANCPARTEA WHERE NRSEQLALURA = 4")).toDouble(),
                     16208.98);
}

// Incluir (F3) with a read-only cell selected (the history a user clicked to look at) starts the
// new entry in its date, so the date typed next is not lost.
TEST_F(UserPathTest, IncluirStartsTheNewRowInTheCellThatIsTyped)
{
    load();
    TfrmLalurA* s = screen();
    clickAdjustment(QStringLiteral("2.02"));
    openDetail();
    ASSERT_TRUE(driver().focus(s->dbgContasLancParteA));
    ASSERT_TRUE(driver().focus(s->dbgLancContas));
    ASSERT_TRUE(driver().selectCell(s->dbgLancContas, 2, QStringLiteral("DSHISTLANC")));
    driver().pressKey(Qt::Key_F3);
    ASSERT_EQ(s->cdsLancCont->State(), TDataSetState::Insert);
    EXPECT_EQ(s->dbgLancContas->SelectedField(), s->cdsLancContDTLANCCONT);
    driver().typeText(QStringLiteral("15012026"));
    ASSERT_TRUE(driver().selectColumn(s->dbgLancContas, QStringLiteral("NRLANCCONT")));
    EXPECT_EQ(s->cdsLancContDTLANCCONT->AsDateTime(), day(1, 15));
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma o cancelamento"));
    driver().pressKey(Qt::Key_F11);
    ASSERT_EQ(s->cdsLancCont->State(), TDataSetState::Browse);
}

// Demo adjustment 2.02 (relationship 2, one line, 23 entries) retyped as relationship 4: a save
// refused on the screen, or by the server after another user's change, leaves its line and
// entries where they are; they go only with a save the server accepted.
TEST_F(UserPathTest, ARefusedSaveKeepsTheAccountLinesAndEntries)
{
    load();
    TfrmLalurA* s = screen();
    ASSERT_EQ(linesOf2_02(), 1);
    ASSERT_EQ(entriesOf2_02(), 23);

    clickAdjustment(QStringLiteral("2.02"));
    driver().click(s->sbtAlterar);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), QStringLiteral("4"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("VRLANCAMENT"), QStringLiteral("0"));
    dlg().expectError(QStringLiteral("Valor do lançamento deve ser diferente de 0."));
    driver().click(s->sbtConfirmar);
    EXPECT_EQ(linesOf2_02(), 1) << "refused on the screen";
    EXPECT_EQ(entriesOf2_02(), 23);
    dlg().expectMessage(classlib::mrYes);
    driver().click(s->sbtCancelar);
    EXPECT_EQ(s->cdsLancParteAIDRELACAO->AsString(), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(s->cdsLancParteAVRLANCAMENT->AsFloat(), 16208.98);
    EXPECT_EQ(linesOf2_02(), 1) << "cancelled";
    EXPECT_EQ(entriesOf2_02(), 23);
    EXPECT_EQ(checkerProblems(), QStringList());
}

TEST_F(UserPathTest, ASaveTheServerRefusesKeepsTheAccountLinesAndEntries)
{
    load();
    TfrmLalurA* s = screen();
    clickAdjustment(QStringLiteral("2.02"));
    changeStored(
        QStringLiteral("UPDATE LANCPARTEA SET DSHISTLANC = 'Alterado por outro usuário' WHERE NRSEQLALURA = 4"));
    driver().click(s->sbtAlterar);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), QStringLiteral("4"));
    dlg().expectError(QStringLiteral("foi alterado ou excluído por outro usuário"));
    driver().click(s->sbtConfirmar);
    EXPECT_EQ(linesOf2_02(), 1) << "refused by the server";
    EXPECT_EQ(entriesOf2_02(), 23);
    EXPECT_EQ(checkerProblems(), QStringList());
}

// Demo adjustment 3.01 (relationship 1, exclusion of 4,200.00 from the provisions account)
// deleted with the delete command after another user changed it: the server refuses the
// deletion and the Part B balance stays 13,300.00.
TEST_F(UserPathTest, ARefusedDeletionKeepsThePartBBalance)
{
    load();
    TfrmLalurA* s = screen();
    const QString saldo = QStringLiteral("SELECT VRSALDO FROM SALDOPARTEB WHERE CDEMPRESA = '01' AND "
                                         "CDCONTCTBLB = '2.1.1.02.0003' AND IDTRIBUTO = 'I'");
    ASSERT_DOUBLE_EQ(stored(saldo).toDouble(), 13300.0);
    clickAdjustment(QStringLiteral("3.01"));
    changeStored(
        QStringLiteral("UPDATE LANCPARTEA SET DSHISTLANC = 'Alterado por outro usuário' WHERE NRSEQLALURA = 2"));
    dlg().expectMessage(classlib::mrYes);
    dlg().expectError(QStringLiteral("foi alterado ou excluído por outro usuário"));
    driver().click(s->sbtExcluir);
    EXPECT_TRUE(dlg().pending().isEmpty());
    EXPECT_EQ(storedCount(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE NRSEQLALURA = 2")), 1);
    EXPECT_EQ(storedCount(QStringLiteral("SELECT COUNT(*) FROM MOVPARTEB WHERE NRSEQLALURA = 2")), 1);
    EXPECT_DOUBLE_EQ(stored(saldo).toDouble(), 13300.0);
    EXPECT_EQ(checkerProblems(), QStringList());
}

// The same for 2.02: its line and 23 entries stay with the adjustment the server kept.
TEST_F(UserPathTest, ARefusedDeletionKeepsTheAccountLinesAndEntries)
{
    load();
    TfrmLalurA* s = screen();
    clickAdjustment(QStringLiteral("2.02"));
    changeStored(
        QStringLiteral("UPDATE LANCPARTEA SET DSHISTLANC = 'Alterado por outro usuário' WHERE NRSEQLALURA = 4"));
    dlg().expectMessage(classlib::mrYes);
    dlg().expectError(QStringLiteral("foi alterado ou excluído por outro usuário"));
    driver().click(s->sbtExcluir);
    EXPECT_TRUE(dlg().pending().isEmpty());
    EXPECT_EQ(storedCount(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE NRSEQLALURA = 4")), 1);
    EXPECT_EQ(linesOf2_02(), 1);
    EXPECT_EQ(entriesOf2_02(), 23);
    EXPECT_EQ(checkerProblems(), QStringList());
}

// A new row whose code was typed last, then posted by moving to another row: the code that the
// standard table does not have is refused there too, and nothing reaches the server.
TEST_F(UserPathTest, AnUnknownCodeIsNotSavedByMovingOffTheRow)
{
    load();
    TfrmLalurA* s = screen();
    const int rows = storedCount(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA"));
    ASSERT_TRUE(driver().focus(s->dbgPadrao));
    driver().click(s->sbtIncluir);
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Insert);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), QStringLiteral("4"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), QStringLiteral("Ajuste"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("VRLANCAMENT"), QStringLiteral("10"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), QStringLiteral("zz"));
    markCalls();
    dlg().expectError(QStringLiteral("Código de lançamento não cadastrado."));
    driver().pressKey(Qt::Key_Down);
    EXPECT_TRUE(dlg().pending().isEmpty()) << "the code is refused";
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Insert);
    EXPECT_FALSE(calls().contains(QStringLiteral("setLancamento"))) << calls().join(u' ').toStdString();
    EXPECT_EQ(storedCount(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA")), rows);
    EXPECT_EQ(storedCount(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE CDLANCAMENT = 'zz'")), 0);

    // Typed in the table's code over the refused one, the same path saves the row in the
    // table's spelling and kind.
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("CDLANCAMENT")));
    if (s->dbgPadrao->Editor()) {
        driver().pressKey(Qt::Key_A, Qt::ControlModifier);
    }
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), QStringLiteral("2.08"));
    driver().pressKey(Qt::Key_Down);
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    EXPECT_EQ(storedCount(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE CDLANCAMENT = '2.08' AND "
                                         "IDTIPOLANC IS NOT NULL AND IDTIPOLANC <> ''")),
              1);
}

// The saved line of 2.02 holds 23 postings of account 4.1.1.01.0004: typing another account
// over its code and confirming is refused, and the line keeps its account on the server.
TEST_F(UserPathTest, ALineWithEntriesKeepsItsAccount)
{
    load();
    TfrmLalurA* s = screen();
    clickAdjustment(QStringLiteral("2.02"));
    driver().click(s->sbtAlterar);
    openDetail();
    ASSERT_TRUE(driver().selectCell(s->dbgContasLancParteA, 0, QStringLiteral("CDCONTCTBL")));
    typeOver(s->dbgContasLancParteA, QStringLiteral("CDCONTCTBL"), QStringLiteral("411010006"));
    ASSERT_EQ(testsupport::ScreenDriver::text(s->dbgContasLancParteA->Editor()), QStringLiteral("4.1.1.01.0006"));
    dlg().expectError(QStringLiteral("Exclua os lançamentos contábeis vinculados antes de trocar a conta."));
    driver().click(s->sbtConfirmar);
    EXPECT_TRUE(dlg().pending().isEmpty()) << "the change of account is refused";
    EXPECT_EQ(s->cdsContasLancParteA->State(), TDataSetState::Edit);
    EXPECT_EQ(stored(QStringLiteral("SELECT CDCONTCTBL FROM CONTASLANCPARTEA WHERE NRSEQCONTLALURA = 1")).toString(),
              QStringLiteral("4.1.1.01.0004"));
    EXPECT_EQ(entriesOf2_02(), 23);
}

} // namespace
