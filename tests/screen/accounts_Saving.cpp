// The adjustment's amount following its account lines, and the total of a line's entries. Lines
// are typed and their entries linked through the driver; a line is deleted on its record set
// (the amount's rule on delete), and the entries' total is its own rule.
#include "accounts_Fixture.h"

#include "TDBGrid.h"
#include "TMaskEdit.h"
#include "TSpeedButton.h"

#include <QDate>

namespace {

using SavingTest = AccountsFixture;

struct LinePick {
    QString account;
    QDate date;
};

TEST_F(SavingTest, AdjustmentAmountFollowsTheSavedLines)
{
    const struct {
        const char* name;
        QList<LinePick> lines;
        double expected;
    } cases[] = {
        {"debit and debit", {{kContaA, day(3, 10)}, {kContaB, day(3, 10)}}, 150},
        {"debit then credit", {{kContaA, day(3, 10)}, {kContaB, day(3, 11)}}, 70},
        {"credit then debit", {{kContaB, day(3, 11)}, {kContaA, day(3, 10)}}, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openAdjustment();
        for (const LinePick& l : c.lines) {
            lineWithEntry(l.account, l.date);
        }
        EXPECT_DOUBLE_EQ(adjustmentAmount(), c.expected);
        EXPECT_EQ(screen()->cdsContasLancParteA->ChangeCount(), 0);
        // Start the next case from an adjustment without lines.
        while (!screen()->cdsContasLancParteA->IsEmpty()) {
            screen()->cdsContasLancParteA->Delete();
        }
        EXPECT_NEAR(adjustmentAmount(), 0, 1e-9);
    }
}

TEST_F(SavingTest, DeletingALineLeavesTheRemainingLinesAmount)
{
    const struct {
        const char* name;
        LinePick kept, deleted;
        double before, after;
    } cases[] = {
        {"same side", {kContaA, day(3, 13)}, {kContaB, day(3, 12)}, 150, 110}, // 110 DB, 40 DB
        {"other side", {kContaA, day(3, 10)}, {kContaB, day(3, 11)}, 70, 100}, // 100 DB, 30 CR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openAdjustment();
        lineWithEntry(c.kept.account, c.kept.date);
        lineWithEntry(c.deleted.account, c.deleted.date);
        ASSERT_DOUBLE_EQ(adjustmentAmount(), c.before);

        markCalls();
        screen()->cdsContasLancParteA->Delete(); // the current line: the second one
        EXPECT_DOUBLE_EQ(adjustmentAmount(), c.after);
        // An adjustment of relationship "2" has its Parte B data erased after each save.
        EXPECT_EQ(calls(), (QStringList{QStringLiteral("ExcluiLancamentosConta"), QStringLiteral("setContasLancParteA"),
                                        QStringLiteral("setLancamento"), QStringLiteral("ApagaParteB")}));
        EXPECT_EQ(screen()->cdsContasEspelho->RecordCount(), 1);
        screen()->cdsContasLancParteA->Delete();
    }
}

TEST_F(SavingTest, LineShowsItsAmountWithoutSignAndItsSide)
{
    openAdjustment();
    lineWithEntry(kContaA, day(3, 10));
    EXPECT_DOUBLE_EQ(screen()->cdsContasLancParteAVRCDCONTCTBL->AsFloat(), -100);
    EXPECT_EQ(screen()->cdsContasLancParteAVRCDCONTCTBL->DisplayText(), QStringLiteral("100,00"));
    EXPECT_EQ(screen()->cdsContasLancParteAID->DisplayText(), QStringLiteral("DB"));
    EXPECT_EQ(screen()->medTotLancA->Text(), QStringLiteral("100,00 DB"));
}

TEST_F(SavingTest, CancellingTheOnlyNewLinePutsTheAdjustmentIntoEdit)
{
    openAdjustment(false);
    TfrmLalurA* f = screen();
    ASSERT_TRUE(driver().focus(f->dbgContasLancParteA));
    driver().click(f->sbtIncluir);
    ASSERT_EQ(f->cdsContasLancParteA->State(), classlib::TDataSetState::Insert);
    driver().pressKey(Qt::Key_Escape);
    EXPECT_EQ(f->cdsContasLancParteA->State(), classlib::TDataSetState::Browse);
    EXPECT_EQ(f->cdsLancParteA->State(), classlib::TDataSetState::Edit);
}

// The total under the entries grid, from the entries of the current line only: a rule of the
// total, over entries set directly (no demo line holds all these cases).
TEST_F(SavingTest, EntriesTotalHasTheSideOfTheLargerSum)
{
    using classlib::TFieldType;
    const struct {
        const char* name;
        QList<QPair<double, const char*>> entries;
        QString expected;
    } cases[] = {
        {"credit larger", {{100, "CR"}, {30, "DB"}}, QStringLiteral("70,00 CR")},
        {"debit larger", {{100, "DB"}, {30, "CR"}}, QStringLiteral("70,00 DB")},
        {"equal sides", {{50, "DB"}, {50, "CR"}}, QStringLiteral("0,00")},
        {"no entries", {}, QStringLiteral("0,00")},
        {"rounded before adding", {{10.005, "CR"}}, QStringLiteral("10,01 CR")},
        {"thousands", {{1234.5, "CR"}}, QStringLiteral("1.234,50 CR")},
    };
    TfrmLalurA* f = screen();
    const classlib::TFieldDefs defs = f->cdsLancCont->FieldDefs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<classlib::TRow> rows;
        auto row = [&](double line, double amount, const QString& side) {
            classlib::TRow r(defs.size());
            r[f->cdsLancContNRSEQCONTLALURA->Index()] = line;
            r[f->cdsLancContVRLANCAMENT->Index()] = amount;
            r[f->cdsLancContID->Index()] = side;
            rows << r;
        };
        for (const auto& e : c.entries) {
            row(7, e.first, QString::fromLatin1(e.second));
        }
        row(8, 999, QStringLiteral("CR")); // another line's entry
        f->cdsLancCont->SetData(classlib::TDataPacket(defs, rows));
        f->cdsLancCont->SetFiltered(false);
        f->cdsLancCont->SetFilter(QStringLiteral("NRSEQCONTLALURA = 7"));
        f->cdsLancCont->SetFiltered(true);
        f->AtualizaTotLancA();
        EXPECT_EQ(f->medTotLancA->Text(), c.expected);
        EXPECT_EQ(f->cdsLancContEspelho->RecordCount(), c.entries.size());
    }
}

} // namespace
