// Two users on one server, each with a screen: what the one whose save or deletion the server
// refuses (the other changed or deleted the row first) is left with.
#include "ScreenFixture.h"

#include "TDBGrid.h"
#include "THostApplication.h"
#include "TNumberEdit.h"
#include "TSpeedButton.h"

#include <QApplication>
#include <memory>

using classlib::TDataSetState;

namespace {

class TwoUsersTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // User B's screen, on the same server, beside A's (the fixture's).
        m_b.reset(Application().CreateForm<TfrmLalurA>());
        m_driverB = std::make_unique<testsupport::ScreenDriver>(m_b.get());
        asA();
        load();
        asB();
        ASSERT_TRUE(m_driverB->focus(m_b->dbgPadrao)) << "B's list loads";
        asA();
    }
    void TearDown() override
    {
        m_driverB.reset();
        m_b.reset();
        ScreenFixture::TearDown();
    }
    void asA() { QApplication::setActiveWindow(screen()->window()); }
    void asB() { QApplication::setActiveWindow(m_b->window()); }
    TfrmLalurA* b() const { return m_b.get(); }
    testsupport::ScreenDriver& driverB() { return *m_driverB; }

    // Clicks a cell of the adjustment's row on the screen.
    static void clickCell(testsupport::ScreenDriver& d, TfrmLalurA* s, const QString& code, const QString& field)
    {
        ASSERT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("CDLANCAMENT"), code)) << code.toStdString();
        ASSERT_TRUE(d.selectCell(s->dbgPadrao, testsupport::ScreenDriver::currentRow(s->dbgPadrao), field));
        ASSERT_EQ(s->cdsLancParteACDLANCAMENT->AsString(), code);
    }
    QVariantList storedRow(double nr)
    {
        return server()
            .query(QStringLiteral("SELECT DSHISTLANC, VRLANCAMENT FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {nr})
            .value(0);
    }
    // The history the screen shows for the adjustment, or a null string when it is not listed.
    static QString shownHistory(TfrmLalurA* s, double nr)
    {
        for (int row = 0; row < testsupport::ScreenDriver::rowCount(s->dbgPadrao); ++row) {
            bool same = false;
            s->cdsLancParteA->withVisibleRow(row, [&] { same = s->cdsLancParteANRSEQLALURA->AsFloat() == nr; });
            if (same) {
                return testsupport::ScreenDriver::cellText(s->dbgPadrao, row, QStringLiteral("DSHISTLANC"));
            }
        }
        return {};
    }

private:
    std::unique_ptr<TfrmLalurA> m_b;
    std::unique_ptr<testsupport::ScreenDriver> m_driverB;
};

// B deletes 2.12; A, who still shows it, types over its history and saves.
TEST_F(TwoUsersTest, ASaveRefusedAfterTheOtherDeletedTheRowStaysInEdit)
{
    const double nr = 8; // 2.12
    asB();
    clickCell(driverB(), b(), QStringLiteral("2.12"), QStringLiteral("CDLANCAMENT"));
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma a exclusão"));
    driverB().click(b()->sbtExcluir);
    ASSERT_TRUE(storedRow(nr).isEmpty()) << "B deleted it";

    asA();
    TfrmLalurA* a = screen();
    const double additions = a->nedAdicao->Number();
    clickCell(driver(), a, QStringLiteral("2.12"), QStringLiteral("DSHISTLANC"));
    driver().typeIntoCell(a->dbgPadrao, QStringLiteral("DSHISTLANC"), QStringLiteral("Texto de A"));
    dlg().expectError(QStringLiteral("foi alterado ou excluído por outro usuário"));
    driver().pressKey(Qt::Key_F10);
    EXPECT_TRUE(dlg().pending().isEmpty()) << "the refusal is shown";
    // Still in edit, with what A typed, so A can correct it or cancel.
    EXPECT_EQ(a->cdsLancParteA->State(), TDataSetState::Edit);
    EXPECT_EQ(a->cdsLancParteADSHISTLANC->AsString(), QStringLiteral("Texto de A"));
    EXPECT_TRUE(a->sbtConfirmar->isEnabled());
    EXPECT_TRUE(a->sbtCancelar->isEnabled());
    EXPECT_EQ(a->cdsLancParteA->ChangeCount(), 0) << "nothing refused waits to be sent again";
    EXPECT_DOUBLE_EQ(a->nedAdicao->Number(), additions);

    // Cancelling shows what the server holds: the row B deleted is gone.
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma o cancelamento"));
    driver().click(a->sbtCancelar);
    testsupport::ScreenDriver::processEvents(50);
    EXPECT_EQ(a->cdsLancParteA->State(), TDataSetState::Browse);
    EXPECT_TRUE(shownHistory(a, nr).isNull()) << shownHistory(a, nr).toStdString();
    EXPECT_EQ(a->cdsLancParteA->RecordCount(), 7);
    EXPECT_DOUBLE_EQ(a->nedAdicao->Number(), additions - 1234.56);
}

// A changes 3.01 and saves; B, not reloaded, deletes 3.01.
TEST_F(TwoUsersTest, ADeletionRefusedAfterTheOtherChangedTheRowKeepsItAsStored)
{
    const double nr = 2; // 3.01
    TfrmLalurA* a = screen();
    clickCell(driver(), a, QStringLiteral("3.01"), QStringLiteral("DSHISTLANC"));
    driver().typeIntoCell(a->dbgPadrao, QStringLiteral("DSHISTLANC"), QStringLiteral("Mudado por A"));
    driver().pressKey(Qt::Key_F10);
    ASSERT_EQ(a->cdsLancParteA->State(), TDataSetState::Browse);
    ASSERT_EQ(storedRow(nr).value(0).toString(), QStringLiteral("Mudado por A"));

    asB();
    const int rows = b()->cdsLancParteA->RecordCount();
    clickCell(driverB(), b(), QStringLiteral("3.01"), QStringLiteral("CDLANCAMENT"));
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma a exclusão"));
    dlg().expectError(QStringLiteral("foi alterado ou excluído por outro usuário"));
    driverB().click(b()->sbtExcluir);
    EXPECT_TRUE(dlg().pending().isEmpty());
    EXPECT_EQ(storedRow(nr).value(0).toString(), QStringLiteral("Mudado por A")) << "the server kept it";
    EXPECT_EQ(b()->cdsLancParteA->RecordCount(), rows) << "the row stays on B's screen";
    EXPECT_EQ(shownHistory(b(), nr), QStringLiteral("Mudado por A")) << "as the server holds it";
    EXPECT_EQ(b()->cdsLancParteANRSEQLALURA->AsFloat(), nr) << "B stands on it";
    EXPECT_EQ(b()->cdsLancParteA->ChangeCount(), 0);
    EXPECT_EQ(b()->cdsLancParteAEspelho->RecordCount(), rows);
}

} // namespace
