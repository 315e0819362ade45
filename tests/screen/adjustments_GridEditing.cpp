// Editing in the list grid as a user does: codes, relationship digits, the standard-code lookup.
#include "adjustments_AdjustmentTestBase.h"

#include "DataPacket.h"
#include "ScreenDriver.h"
#include "TComboBox.h"
#include "TMaskEdit.h"

namespace {

// Types into the list grid and checks what the dataset makes of the keys: codes, duplicates,
// relationship digits, amounts and a row begun from the lookup. Checks on a cell are provoked by
// selecting another column, and checks on a row by trying to post it, so each test types first and
// then moves or posts. An expected dialog is queued before the step that raises it; pending()
// tells whether it came, unexpected() whether another did.
class GridEditingTest : public AdjustmentTest {
protected:
    // Replaces the server's IRPJ table with one whose codes hold letters, and reloads.
    void loadWithLetterCodes()
    {
        TfrmLalurA* s = screen();
        const classlib::TFieldDefs fields{
            {"CDLANCAMENT", classlib::TFieldType::String, 10}, {"DSLANCAMENT", classlib::TFieldType::String, 300},
            {"DTINICIO", classlib::TFieldType::String, 10},    {"DTFIM", classlib::TFieldType::String, 10},
            {"DSFORMULA", classlib::TFieldType::String, 200},  {"IDTIPOLANC", classlib::TFieldType::String, 1}};
        // The empty QVariant entries are null dates and formulas, so the second row has no period
        // at all.
        const classlib::TDataPacket table(
            fields, {{"AD.01", u"Adição de teste"_qs, "01/01/2014", QVariant(), QVariant(), "A"},
                     {"EX.01", u"Exclusão de teste"_qs, QVariant(), QVariant(), QVariant(), "E"}});
        // Must come before load(), which brings the replaced table to the screen.
        s->netLalurA->call(QStringLiteral("setTabelas"), {QVariant::fromValue(table), QStringLiteral("0")});
        load();
    }
};

TEST_F(GridEditingTest, TypedCodeTakesTheTablesSpellingOrKeepsTheColumn)
{
    loadWithLetterCodes();
    TfrmLalurA* s = screen();
    driver().click(s->sbtIncluir);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), QStringLiteral("ad.01"));
    // Leaving the column is what looks the code up: ad.01 becomes AD.01, and description and type
    // are filled from the same table row.
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("IDRELACAO")));
    EXPECT_EQ(s->cdsLancParteACDLANCAMENT->AsString(), QStringLiteral("AD.01"));
    EXPECT_EQ(s->cdsLancParteADSLANCAMENT->AsString(), u"Adição de teste"_qs);
    EXPECT_EQ(s->cdsLancParteAIDTIPOLANC->AsString(), QStringLiteral("A"));

    dlg().expectError(u"Código de lançamento não cadastrado."_qs);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), QStringLiteral("ZZ.99"));
    // An unknown code holds the user in the cell: the move fails and the selected field stays the
    // code.
    EXPECT_FALSE(driver().selectColumn(s->dbgPadrao, QStringLiteral("IDRELACAO")));
    EXPECT_EQ(s->dbgPadrao->SelectedField()->FieldName(), QStringLiteral("CDLANCAMENT"));
    EXPECT_TRUE(dlg().pending().isEmpty());
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QStringLiteral("; ")).toStdString();
}

TEST_F(GridEditingTest, DuplicateCheckIgnoresLetterCase)
{
    loadWithLetterCodes();
    newRow(QStringLiteral("AD.01"), QStringLiteral("4"), 10);
    ASSERT_FALSE(postRefused());
    // Differs from the first row in letter case and amount only, so neither makes it a new
    // adjustment.
    newRow(QStringLiteral("ad.01"), QStringLiteral("4"), 20);
    dlg().expectError(u"Lançamento já cadastrado."_qs);
    EXPECT_TRUE(postRefused());
    EXPECT_TRUE(dlg().unexpected().isEmpty());
}

TEST_F(GridEditingTest, RelationshipDigits)
{
    load();
    TfrmLalurA* s = screen();
    // The relationship is left empty so that only the digits typed below can fill it.
    newRow(QStringLiteral("2.12"), QString(), 10);
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("IDRELACAO")));
    driver().typeText(QStringLiteral("7"));
    EXPECT_EQ(s->cdsLancParteAIDRELACAO->AsString(), QString()) << "7 is discarded";
    // Read back without leaving the column: an accepted digit reaches the field with the keystroke
    // itself.
    driver().typeText(QStringLiteral("3"));
    EXPECT_EQ(s->cdsLancParteAIDRELACAO->AsString(), QStringLiteral("3")) << "set at once";
}

TEST_F(GridEditingTest, ExistingType4ChangedTo2LosesItsAmount)
{
    load();
    TfrmLalurA* s = screen();
    editRow(QStringLiteral("3.02"));
    ASSERT_EQ(s->cdsLancParteAVRLANCAMENT->AsFloat(), 8750.0);
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("IDRELACAO")));
    driver().typeText(QStringLiteral("2"));
    // The amount goes to zero at the keystroke, while the message explaining it appears only when
    // the column is left.
    EXPECT_EQ(s->cdsLancParteAVRLANCAMENT->AsFloat(), 0.0);
    dlg().expectMessage(classlib::mrOk, QStringLiteral("Como o relacionamento do lançamento foi alterado"));
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("DSHISTLANC")));
    EXPECT_TRUE(dlg().pending().isEmpty());
    // With its amount cleared the row cannot be posted, so the changed relationship is not saved
    // by itself.
    dlg().expectError(QStringLiteral("Os valores que compõem"));
    EXPECT_TRUE(postRefused());
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QStringLiteral("; ")).toStdString();
}

TEST_F(GridEditingTest, NewType4ChangedTo2KeepsItsAmount)
{
    load();
    TfrmLalurA* s = screen();
    // Unlike the stored row 3.02 in the test above, this row is still being inserted, and its 55
    // survives the same change from 4 to 2.
    newRow(QStringLiteral("2.12"), QStringLiteral("4"), 55);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), QStringLiteral("2"));
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("DSHISTLANC")));
    EXPECT_EQ(s->cdsLancParteAVRLANCAMENT->AsFloat(), 55.0);
}

TEST_F(GridEditingTest, LookupOnAnEmptyListInsertsWithDefaults)
{
    TfrmLalurA* s = screen();
    driver().clearText(s->medCdEmpresa);
    driver().typeText(QStringLiteral("02"));
    load();
    ASSERT_TRUE(s->cdsLancParteA->IsEmpty()) << "the demo has no adjustments for company 02";
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("CDLANCAMENT")));
    QString picked;
    // The callback plays the user's choice. RecNo() counts from 1 and the lookup expects an index
    // from 0, so the third record would be returned as 2.
    dlg().expectLookup([&](classlib::TDataSource* source) {
        source->DataSet()->Locate(QStringLiteral("CDLANCAMENT"), QStringLiteral("2.02"));
        return source->DataSet()->RecNo() - 1;
    });
    markCalls();
    // With no row in the list, the ellipsis has to start one before the picked code can be stored.
    driver().pressEllipsis(s->dbgPadrao);
    EXPECT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Insert);
    // Compares the whole list: beginning the row asks the server for the next code and nothing
    // else.
    EXPECT_EQ(calls(), QStringList{QStringLiteral("getProximoCodigo")});
    EXPECT_EQ(s->cdsLancParteACDEMPRESA->AsString(), QStringLiteral("02"));
    EXPECT_EQ(s->cdsLancParteADTLANCAMENT->AsDateTime(), day(12, 31));
    EXPECT_EQ(s->cdsLancParteACDLANCAMENT->AsString(), QStringLiteral("2.02"));
    EXPECT_EQ(s->cdsLancParteADSLANCAMENT->AsString(), QStringLiteral("Brindes"));
    EXPECT_EQ(s->cdsLancParteAIDTIPOLANC->AsString(), QStringLiteral("A"));
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QStringLiteral("; ")).toStdString();
}

} // namespace
