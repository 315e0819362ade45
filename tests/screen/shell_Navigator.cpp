// The navigator's buttons on the detail page: the page follows the adjustment it moves to, and
// the keys that switch pages still work after it was used.
#include "ScreenFixture.h"

#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QTabBar>
#include <QTest>

using classlib::TDBNavigator;

namespace {

// Moves through the adjustments with the navigator while the detail page is open, and compares
// what the page shows with values read straight from the server's database. Each test starts from
// a loaded list, clicks row 2.02 and opens the detail page by its tab or by Ctrl+Tab. The
// navigator then moves the list's dataset, and the panels, account name and lines have to follow.
class NavigatorTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before load uses the screen.
        if (!HasFatalFailure()) {
            load();
        }
    }
    void clickRow(const QString& code)
    {
        // ASSERT ends only this helper; the calling test runs on, and the message names the row
        // that was missing.
        ASSERT_TRUE(driver().selectRowWhere(screen()->dbgPadrao, QStringLiteral("CDLANCAMENT"), code))
            << code.toStdString();
    }
    void clickDetailTab() { ASSERT_TRUE(driver().clickTab(screen()->pgcPadrao, screen()->tshFormulario)); }
    QString accountName(const QString& code)
    {
        return server()
            .query(QStringLiteral("SELECT NMCONTCTBL FROM CONTCTBL WHERE CDCONTCTBL = ?"), {code})
            .value(0)
            .value(0)
            .toString();
    }
    int storedLines(double nr)
    {
        return server()
            .query(QStringLiteral("SELECT COUNT(*) FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?"), {nr})
            .value(0)
            .value(0)
            .toInt();
    }
};

// Demo order: 2.02 (4, relationship 2), 2.06 (1, relationship 1), 2.03 (6, relationship 3), ...
TEST_F(NavigatorTest, TheDetailPageFollowsTheNavigator)
{
    TfrmLalurA* s = screen();
    clickRow(QStringLiteral("2.02"));
    clickDetailTab();
    const struct {
        const char* name;
        double current;
        bool parteB;
        bool lines;
    } steps[] = {
        {"to 2.06, relationship 1", 1, true, false},
        {"to 2.03, relationship 3", 6, true, true},
        {"to 2.05, relationship 2", 5, false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The steps build on each other: each click starts from the row the previous one reached,
        // so their order must match the list's.
        driver().click(s->dbnPadrao->Button(TDBNavigator::nbNext));
        ASSERT_EQ(s->cdsLancParteANRSEQLALURA->AsFloat(), step.current);
        ASSERT_EQ(s->pgcPadrao->ActivePage(), s->tshFormulario);
        // Relationship 1 shows the Part B account, 2 shows the account lines and 3 shows both.
        EXPECT_EQ(s->panContaParteB->isVisible(), step.parteB);
        if (step.parteB) {
            const QString code = s->cdsLancParteACDCONTCTBLB->AsString();
            ASSERT_FALSE(code.isEmpty());
            EXPECT_EQ(s->medNmContCtbl->Text(), accountName(code)) << code.toStdString();
            // Two empty names would satisfy the comparison above, so the name must also have text.
            EXPECT_FALSE(s->medNmContCtbl->Text().isEmpty());
        }
        EXPECT_EQ(s->panRelacionamento->isVisible(), step.lines);
        if (step.lines) {
            EXPECT_EQ(testsupport::ScreenDriver::rowCount(s->dbgContasLancParteA), storedLines(step.current))
                << "the lines of the adjustment moved to";
            // Likewise, zero rows on both sides would count as equal.
            EXPECT_GT(storedLines(step.current), 0);
        }
    }
}

TEST_F(NavigatorTest, ThePageKeysWorkAfterTheNavigator)
{
    TfrmLalurA* s = screen();
    const struct {
        const char* name;
        // Qt reports Tab pressed with Shift as Key_Backtab, not as Key_Tab.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // Each round ends on the detail page, so the next one goes back to the list first.
        ASSERT_TRUE(s->pgcPadrao->SelectTab(s->tshFolhaDados->PageIndex()));
        clickRow(QStringLiteral("2.02"));
        driver().pressKey(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(s->pgcPadrao->ActivePage(), s->tshFormulario);
        driver().click(s->dbnPadrao->Button(TDBNavigator::nbNext));
        ASSERT_EQ(s->pgcPadrao->ActivePage(), s->tshFormulario);
        // No focus is set after the click, so the key starts from wherever the navigator left it.
        driver().pressKey(k.key, k.modifiers);
        EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFolhaDados);
        driver().pressKey(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFormulario) << "and Ctrl+Tab back to the detail";
    }
}

} // namespace
