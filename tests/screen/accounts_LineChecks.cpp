// Account lines: the account checks, the account lookup, the editing column and the focus flags.
// The save's and the code column's checks are reached by setting the code on an inserted line
// (typed, a code is checked on leaving its cell before any save); lines with entries, the focus
// and the picture's letters go through the driver.
#include "accounts_Fixture.h"

#include "Exceptions.h"
#include "HostSettings.h"
#include "TADOIBQuery.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TMaskEdit.h"

using classlib::TDataSetState;

namespace {

class LineChecksTest : public AccountsFixture {
protected:
    static const QString kDesconhecida; // well formed, in no table

    classlib::TDBGrid* grid() const { return screen()->dbgContasLancParteA; }
    classlib::TField* code() const { return screen()->cdsContasLancParteACDCONTCTBL; }
};

const QString LineChecksTest::kDesconhecida = QStringLiteral("9.9.9.99.0077");

TEST_F(LineChecksTest, SavingALineChecksItsAccount)
{
    const struct {
        const char* name;
        QString account;
        QString error;
    } cases[] = {
        {"no account", QString(), QStringLiteral("Conta Contábil deve ser informada.")},
        {"synthetic account", kSintetica, QStringLiteral("Conta Contábil não cadastrada.")},
        {"unknown account", kDesconhecida, QStringLiteral("Conta Contábil não cadastrada.")},
    };
    openAdjustment();
    TfrmLalurA* f = screen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f->cdsContasLancParteA->Insert();
        ASSERT_TRUE(grid()->SetSelectedField(f->cdsContasLancParteANMCONTCTBL)); // nothing to check yet
        code()->SetAsString(c.account);
        markCalls();
        dlg().expectError(c.error);
        EXPECT_THROW(f->cdsContasLancParteA->Post(), classlib::EAbort);
        EXPECT_EQ(f->cdsContasLancParteA->State(), TDataSetState::Insert);
        EXPECT_EQ(grid()->SelectedField(), code());
        EXPECT_EQ(calls(), QStringList());
        f->cdsContasLancParteA->Cancel();
    }
}

TEST_F(LineChecksTest, LeavingTheCodeColumnChecksTheAccount)
{
    const struct {
        const char* name;
        QString account;
        QString error; // empty: the column may be left
        QString accountName;
    } cases[] = {
        {"empty code is not checked", QString(), QString(), QString()},
        {"synthetic account", kSintetica, QStringLiteral("Conta Contábil não cadastrada."), QString()},
        {"unknown account", kDesconhecida, QStringLiteral("Conta Contábil não cadastrada."), QString()},
        {"analytic account", kContaA, QString(), QStringLiteral("Conta A")},
    };
    openAdjustment();
    TfrmLalurA* f = screen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f->cdsContasLancParteA->Insert();
        ASSERT_TRUE(grid()->SetSelectedField(code()));
        code()->SetAsString(c.account);
        if (!c.error.isEmpty()) {
            dlg().expectError(c.error);
        }
        EXPECT_EQ(grid()->SetSelectedField(f->cdsContasLancParteANMCONTCTBL), c.error.isEmpty());
        EXPECT_EQ(grid()->SelectedField(), c.error.isEmpty() ? f->cdsContasLancParteANMCONTCTBL : code());
        EXPECT_EQ(f->cdsContasLancParteANMCONTCTBL->AsString(), c.accountName);
        f->cdsContasLancParteA->Cancel();
    }
    // A browsing line is not checked either.
    lineWithEntry(kContaA, day(3, 10));
    ASSERT_TRUE(grid()->SetSelectedField(code()));
    markCalls();
    EXPECT_TRUE(grid()->SetSelectedField(f->cdsContasLancParteANMCONTCTBL));
    EXPECT_EQ(calls(), QStringList());
}

// Codes compared ignoring case: two analytic accounts whose codes differ only in case, under
// an account picture that takes letters.
TEST_F(LineChecksTest, AnAccountIsUsedOnceByNewLinesOnly)
{
    struct PictureScope {
        QString saved = HostSettings::DBPict(2);
        PictureScope() { HostSettings::setDBPict(2, QStringLiteral("9.9.9.99.AAAA;1;_")); }
        ~PictureScope() { HostSettings::setDBPict(2, saved); }
    } picture;
    const QString upper = QStringLiteral("9.9.9.99.00AB");
    const QString lower = QStringLiteral("9.9.9.99.00ab");
    const QString conta =
        QStringLiteral("INSERT INTO CONTCTBL (CDEMPRESA, CDCONTCTBL, NMCONTCTBL, CDNVCONTCTBL, IDTIPOCONT, "
                       "IDCONTCCUS, IDTIPOCOME) VALUES ('01', ?, ?, '5', 'A', 'N', 'N')");
    exec(conta, {upper, QStringLiteral("Conta AB")});
    exec(conta, {lower, QStringLiteral("Conta ab")});
    exec(QStringLiteral(
             "INSERT INTO LANCCONTABIL (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, CDCONTCTBL, DSHISTLANC, "
             "VRLANCAMENT, ID) VALUES ('01', 'Z1', '1', ?, ?, 'Partida Z1', 25, 'CR')"),
         {classlib::dateToDays(day(3, 10)), upper});
    // The screen takes the picture when it opens: open it again, so its cells take letters.
    destroyScreen();
    openScreen();
    load();
    openAdjustment();
    TfrmLalurA* f = screen();
    lineWithEntry(kContaA, day(3, 10));
    lineWithEntry(upper, day(3, 10));

    const struct {
        const char* name;
        QString account;
    } refused[] = {{"same code", kContaA}, {"code in other case", lower}};
    // The codes are set rather than typed: these cases are about the comparison (a rule of the save).
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        f->cdsContasLancParteA->Insert();
        code()->SetAsString(c.account);
        dlg().expectError(QStringLiteral("Conta Contábil já cadastrada."));
        EXPECT_THROW(f->cdsContasLancParteA->Post(), classlib::EAbort);
        EXPECT_EQ(f->cdsContasLancParteA->State(), TDataSetState::Insert);
        EXPECT_EQ(grid()->SelectedField(), code());
        f->cdsContasLancParteA->Cancel();
    }

    // The saved line of "AB" holds a posting of "AB": it is not moved to another account (an
    // edit is not checked for a repeated account, the linked entries are what stops it).
    ASSERT_TRUE(f->cdsContasLancParteA->Locate(QStringLiteral("CDCONTCTBL"), upper));
    f->cdsContasLancParteA->Edit();
    code()->SetAsString(kContaA);
    markCalls();
    dlg().expectError(QStringLiteral("A conta contábil não pode ser trocada enquanto houver lançamentos contábeis "
                                     "vinculados a ela, que são lançamentos da conta 9.9.9.99.00AB. Exclua os "
                                     "lançamentos contábeis vinculados antes de trocar a conta."));
    EXPECT_THROW(f->cdsContasLancParteA->Post(), classlib::EAbort);
    EXPECT_EQ(f->cdsContasLancParteA->State(), TDataSetState::Edit);
    EXPECT_EQ(count(QStringLiteral("setContasLancParteA")), 0);
    f->cdsContasLancParteA->Cancel();
}

TEST_F(LineChecksTest, LookupListsAnalyticAccountsAndFillsThePickedOne)
{
    const struct {
        const char* name;
        bool savedLine; // a saved line current (edit) or none (insert)
        TDataSetState state;
    } cases[] = {
        {"no line yet", false, TDataSetState::Insert},
        {"saved line", true, TDataSetState::Edit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openAdjustment();
        TfrmLalurA* f = screen();
        if (c.savedLine) {
            lineWithEntry(kContaA, day(3, 10));
        }
        ASSERT_EQ(f->cdsContasLancParteA->State(), TDataSetState::Browse);
        dlg().clear();

        // F9 and the ellipsis elsewhere than on the code column do nothing.
        ASSERT_TRUE(grid()->SetSelectedField(f->cdsContasLancParteANMCONTCTBL));
        int key = classlib::VK_F9;
        f->dbgContasLancParteAKeyDown(grid(), key, Qt::NoModifier);
        f->dbgContasLancParteAEditButtonClick(grid());
        EXPECT_TRUE(dlg().shown().isEmpty());
        EXPECT_EQ(f->cdsContasLancParteA->State(), TDataSetState::Browse);

        // Another key on the code column does nothing either.
        ASSERT_TRUE(grid()->SetSelectedField(code()));
        key = classlib::VK_F9 + 1;
        f->dbgContasLancParteAKeyDown(grid(), key, Qt::NoModifier);
        EXPECT_TRUE(dlg().shown().isEmpty());

        QStringList offered;
        dlg().expectLookup([&offered, f](classlib::TDataSource*) {
            int pick = -1;
            int row = 0;
            for (f->qryContCtbl->First(); !f->qryContCtbl->Eof(); f->qryContCtbl->Next(), ++row) {
                offered << f->qryContCtblCDCONTCTBL->AsString();
                if (offered.last() == kContaB) {
                    pick = row;
                }
            }
            return pick;
        });
        key = classlib::VK_F9;
        f->dbgContasLancParteAKeyDown(grid(), key, Qt::NoModifier);
        ASSERT_EQ(dlg().shown().size(), 1);
        EXPECT_EQ(dlg().shown().first().title, QStringLiteral("Conta Contábil"));
        EXPECT_TRUE(offered.contains(kContaA) && offered.contains(kContaB) && offered.contains(kContaC));
        EXPECT_FALSE(offered.contains(kSintetica));
        EXPECT_EQ(f->cdsContasLancParteA->State(), c.state);
        EXPECT_EQ(code()->AsString(), kContaB);
        EXPECT_EQ(f->cdsContasLancParteANMCONTCTBL->AsString(), QStringLiteral("Conta B"));

        // Nothing picked through the ellipsis: nothing changes.
        dlg().expectLookup([](classlib::TDataSource*) { return -1; });
        f->dbgContasLancParteAEditButtonClick(grid());
        EXPECT_EQ(code()->AsString(), kContaB);
        f->cdsContasLancParteA->Cancel();
        dlg().clear();
    }
}

TEST_F(LineChecksTest, OnlyTheCodeColumnIsEditable)
{
    openAdjustment();
    TfrmLalurA* f = screen();
    f->cdsContasLancParteA->Insert();
    const struct {
        classlib::TField* column;
        bool editing;
    } steps[] = {
        {f->cdsContasLancParteACDCONTCTBL, true},    {f->cdsContasLancParteANMCONTCTBL, false},
        {f->cdsContasLancParteAVRCDCONTCTBL, false}, {f->cdsContasLancParteAID, false},
        {f->cdsContasLancParteACDCONTCTBL, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.column->FieldName().toStdString());
        ASSERT_TRUE(grid()->SetSelectedField(s.column));
        EXPECT_EQ(grid()->Editing(), s.editing);
    }
    f->cdsContasLancParteA->Cancel();
}

TEST_F(LineChecksTest, FocusFlagsFollowThePanels)
{
    openAdjustment(false);
    TfrmLalurA* f = screen();
    const struct {
        const char* name;
        QWidget* target;
        bool contas, lancamentos;
    } steps[] = {
        {"account lines", f->dbgContasLancParteA, true, false},
        {"entries", f->dbgLancContas, false, true},
        {"outside", f->pgcPadrao->tabBar(), false, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(focus(s.target));
        EXPECT_EQ(boContasFocado, s.contas);
        EXPECT_EQ(boLancamentosFocado, s.lancamentos);
    }
}

} // namespace
