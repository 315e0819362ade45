// A whole working day on the demo data, checked against a fresh load and the server's
// invariants after every stage.
#include "Cli_fsc41500.h"
#include "TDBGrid.h"
#include "TestPaths.h"
#include "WorkingDay.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace e2e {
namespace {

using WorkingDayTest = WorkingDay;

TEST_F(WorkingDayTest, AdjustmentsOfEveryRelationshipLinesEntriesDeletesAndImport)
{
    TfrmLalurA* s = screen();
    load();
    expectConsistent(QStringLiteral("load"));
    const int loaded = s->cdsLancParteA->RecordCount();

    // 4: no relationship; the code typed.
    const double nr4 = newAdjustment(QStringLiteral("2.04"), QStringLiteral("4"), 321.5);
    confirm();
    EXPECT_EQ(s->cdsLancParteA->ChangeCount(), 0);
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), loaded + 1);
    expectConsistent(QStringLiteral("relationship 4 saved"));

    // 1: Part B account; the code picked in the lookup.
    const double nr1 = newAdjustment(QStringLiteral("2.08"), QStringLiteral("1"), 1000, kParteB, true);
    confirm();
    EXPECT_EQ(s->cdsLancParteA->ChangeCount(), 0);
    expectConsistent(QStringLiteral("relationship 1 saved"));

    // 2: accounting accounts: one line by hand, one by automatic linking.
    const double nr2 = newAdjustment(QStringLiteral("2.10"), QStringLiteral("2"), 0);
    openDetail();
    lineWithEntryByHand(kBrindes);
    expectConsistent(QStringLiteral("relationship 2, line by hand"));
    lineWithAutomaticLinking(kEnergia, QDate(year(), 1, 1), QDate(year(), 3, 31));
    EXPECT_GE(s->cdsLancCont->RecordCount(), 1);
    expectConsistent(QStringLiteral("relationship 2, automatic linking"));
    const double sumLines = [&] {
        double sum = 0;
        const auto data = s->cdsContasEspelho->Data();
        const int nrCol = data.fieldIndex(QStringLiteral("NRSEQLALURA"));
        const int vrCol = data.fieldIndex(QStringLiteral("VRCDCONTCTBL"));
        for (const auto& row : data.rows()) {
            if (row.at(nrCol).toDouble() == nr2) {
                sum += row.at(vrCol).toDouble();
            }
        }
        return sum;
    }();
    EXPECT_GT(std::fabs(sumLines), 0);
    EXPECT_NEAR(s->cdsLancParteAVRLANCAMENT->AsFloat(), std::fabs(sumLines), 0.005);

    // 3: both.
    backToList();
    const double nr3 = newAdjustment(QStringLiteral("2.11"), QStringLiteral("3"), 0, kParteB);
    openDetail();
    lineWithEntryByHand(kMultas);
    expectConsistent(QStringLiteral("relationship 3 saved"));

    // Deletes on each level: an entry, then a line of the type-2 adjustment.
    backToList();
    ASSERT_TRUE(onAdjustment(nr2));
    openDetail();
    ASSERT_GE(s->cdsLancCont->RecordCount(), 1);
    deleteFocused(s->dbgLancContas);
    expectConsistent(QStringLiteral("entry deleted"));
    const int lines = s->cdsContasLancParteA->RecordCount();
    deleteFocused(s->dbgContasLancParteA);
    EXPECT_EQ(s->cdsContasLancParteA->RecordCount(), lines - 1);
    expectConsistent(QStringLiteral("line deleted"));

    // And an adjustment, from the list.
    backToList();
    ASSERT_TRUE(onAdjustment(nr4));
    deleteFocused(s->dbgPadrao);
    EXPECT_FALSE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), nr4));
    expectConsistent(QStringLiteral("adjustment deleted"));
    EXPECT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), nr1));
    EXPECT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), nr3));

    // The standard table imported and seen by the next load.
    const QString file =
        QDir(QString::fromUtf8(testsupport::sourceDir())).filePath(QStringLiteral("data/M300A_exemplo.txt"));
    if (QFile::exists(file)) {
        importTable(file, 0);
        reload();
        EXPECT_TRUE(s->cdsTabelas->Locate(QStringLiteral("DSLANCAMENT"),
                                          QStringLiteral("Ajustes decorrentes de métodos e critérios contábeis")));
        expectConsistent(QStringLiteral("table imported and reloaded"));
    }
    markCalls();
}

} // namespace
} // namespace e2e
