// The module opened as the host opens it, and the first load of the day.
#include "Cli_fsc41500.h"
#include "Invariants.h"
#include "ModuleSession.h"

namespace e2e {
namespace {

using LaunchTest = ModuleSession;

TEST_F(LaunchTest, TheFirstLoadShowsWhatTheServerHolds)
{
    EXPECT_TRUE(screen()->cdsLancParteA->IsEmpty()) << "nothing loads before the header is left";
    load();
    EXPECT_EQ(calls(), QStringList{QStringLiteral("GetLancParteA")});
    EXPECT_GT(screen()->cdsLancParteA->RecordCount(), 0);
    const Selection s = Invariants::loadedSelection(screen());
    EXPECT_EQ(s.company, QStringLiteral("01"));
    EXPECT_EQ(s.from, QDate(year(), 1, 1));
    EXPECT_EQ(s.to, QDate(year(), 12, 31));
    EXPECT_EQ(s.tax, QStringLiteral("I"));
    expectConsistent(QStringLiteral("first load"));
}

} // namespace
} // namespace e2e
