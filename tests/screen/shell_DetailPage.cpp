// Confirm, cancel, the detail load and the delete command on the demo adjustments.
#include "ScreenFixture.h"

#include "TAction.h"
#include "TDBGrid.h"
#include "TMaskEdit.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

using classlib::mrNo;
using classlib::mrYes;
using classlib::TDataSetState;

namespace {

// Works through the detail page and the commands on the demo adjustments the way a user does, by
// clicking rows, tabs and buttons. SetUp loads the list; a test then goes to an adjustment with
// goTo, opens its page with openDetail and points the command bar at one grid with focusLines or
// focusEntries, in that order. Results are read from the dataset states, the record counts and the
// names of the server calls made since the last markCalls. Expected dialogs are lined up before
// the click that raises them.
class DetailPageTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check load() would run on a screen that may not exist.
        if (!HasFatalFailure()) {
            load();
        }
    }
    // Clicks the first adjustment of that relationship in the list.
    void goTo(const QString& relacao)
    {
        ASSERT_TRUE(driver().selectRowWhere(screen()->dbgPadrao, QStringLiteral("IDRELACAO"), relacao))
            << "the demo has an adjustment of relationship " << relacao.toStdString();
    }
    // Clicks the detail tab.
    void openDetail()
    {
        // Marked before the click, so that calls() afterwards holds what opening the page sent and
        // not the load of the list.
        markCalls();
        ASSERT_TRUE(driver().clickTab(screen()->pgcPadrao, screen()->tshFormulario));
    }
    // The two flags say which grid include, alter and delete act on. Both are checked, since a
    // test that went on with the wrong one set would act on another set.
    void focusLines()
    {
        ASSERT_TRUE(focus(screen()->dbgContasLancParteA));
        ASSERT_TRUE(boContasFocado) << "entering the lines' panel points the command bar at the lines";
        ASSERT_FALSE(boLancamentosFocado);
    }
    void focusEntries()
    {
        ASSERT_TRUE(focus(screen()->dbgLancContas));
        ASSERT_FALSE(boContasFocado);
        ASSERT_TRUE(boLancamentosFocado) << "entering the entries' panel points the command bar at the entries";
    }
};

TEST_F(DetailPageTest, DetailLoadPerRelationship)
{
    const struct {
        const char* relacao;
        QStringList calls;
    } cases[] = {
        {"1", {}},
        {"2", {QStringLiteral("getContasLancParteA")}},
        {"3", {QStringLiteral("getContasLancParteA")}},
    };
    TfrmLalurA* s = screen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relacao);
        ASSERT_TRUE(focus(s->dbgPadrao));
        goTo(QString::fromLatin1(c.relacao));
        openDetail();
        EXPECT_EQ(calls(), c.calls);
        if (!c.calls.isEmpty()) {
            EXPECT_FALSE(s->cdsContasLancParteA->IsEmpty());
            // Each mirror set must hold as many rows as the set it copies right after the load.
            EXPECT_EQ(s->cdsContasEspelho->RecordCount(), s->cdsContasLancParteA->Data().rows().size());
            EXPECT_EQ(s->cdsLancContEspelho->Data().rows().size(), s->cdsLancCont->Data().rows().size());
        }
        ASSERT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFolhaDados));
        // Going back to the list must leave no account name behind from the adjustment just shown.
        EXPECT_TRUE(s->medNmContCtbl->Text().isEmpty());
    }
}

TEST_F(DetailPageTest, CancelAnsweredNoChangesNothing)
{
    TfrmLalurA* s = screen();
    driver().click(s->sbtAlterar);
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    // The same question is answered twice: No must leave the edit open, Yes must end it and give
    // the header back.
    dlg().expectMessage(mrNo);
    driver().click(s->sbtCancelar);
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);

    dlg().expectMessage(mrYes);
    driver().click(s->sbtCancelar);
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    EXPECT_TRUE(s->medCdEmpresa->isEnabled());
    EXPECT_FALSE(s->actConfirmar->Enabled());
}

TEST_F(DetailPageTest, ConfirmWithZeroAmountOfAccountSumReturnsToEdit)
{
    TfrmLalurA* s = screen();
    goTo(QStringLiteral("2"));
    driver().click(s->sbtAlterar);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("VRLANCAMENT"), QStringLiteral("0"));
    // The text is looked up in the screen's own message table, so the test follows the wording
    // there.
    const QString text = s->msgPadrao->Msg(QStringLiteral("VALOR_INF"));
    dlg().expectError(text);
    driver().click(s->sbtConfirmar);
    // value(0) gives an empty text when no dialog was shown, so the comparison fails cleanly
    // instead of reading past the end.
    EXPECT_EQ(shownTexts().value(0), text);
    EXPECT_NE(s->cdsLancParteA->State(), TDataSetState::Browse);
    // The refused adjustment is still being edited, so the test ends it by cancelling and has to
    // answer the question that brings.
    dlg().expectMessage(mrYes);
    driver().click(s->sbtCancelar);
}

TEST_F(DetailPageTest, LeavingThePagesDiscardsAnInsertedLine)
{
    TfrmLalurA* s = screen();
    goTo(QStringLiteral("2"));
    openDetail();
    focusLines();
    driver().click(s->sbtIncluir);
    ASSERT_EQ(s->cdsContasLancParteA->State(), TDataSetState::Insert);
    // The header is disabled while a line is inserted and nothing else outside the pages takes
    // the focus, so no user can leave them: the page control's exit is run itself.
    s->pgcPadraoExit(s->pgcPadrao);
    EXPECT_TRUE(dlg().shown().isEmpty()) << "no question is asked";
    EXPECT_EQ(s->cdsContasLancParteA->State(), TDataSetState::Browse);
    EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFolhaDados);
}

TEST_F(DetailPageTest, DeleteAnsweredNoTouchesNothing)
{
    TfrmLalurA* s = screen();
    // Count and mark are taken before the click: answering No must change neither the rows shown
    // nor the server.
    const int rows = s->cdsLancParteA->RecordCount();
    markCalls();
    dlg().expectMessage(mrNo);
    driver().click(s->sbtExcluir);
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), rows);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(DetailPageTest, DeleteAnAdjustmentRemovesItsDependantsOnceAccepted)
{
    TfrmLalurA* s = screen();
    goTo(QStringLiteral("2"));
    const int rows = s->cdsLancParteA->RecordCount();
    markCalls();
    dlg().expectMessage(mrYes);
    driver().click(s->sbtExcluir);
    const QStringList made = calls();
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(made.last(), QStringLiteral("ExcluiLancLalur")) << "once the deletion was accepted";
    // indexOf gives -1 for a call that was not made. Since ExcluiLancLalur is the last call,
    // finding setLancamento at all means it went out earlier.
    EXPECT_GE(made.indexOf(QStringLiteral("setLancamento")), 0);
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), rows - 1);
}

TEST_F(DetailPageTest, DeleteAnAccountLineReloadsTheEntriesThenDeletes)
{
    TfrmLalurA* s = screen();
    goTo(QStringLiteral("2"));
    openDetail();
    focusLines();
    const int lines = s->cdsContasLancParteA->RecordCount();
    ASSERT_GT(lines, 0);
    // Read before the delete, because the current row is another one, or none, afterwards.
    const double line = s->cdsContasLancParteANRSEQCONTLALURA->AsFloat();
    markCalls();
    dlg().expectMessage(mrYes);
    driver().click(s->sbtExcluir);
    const QStringList made = calls();
    ASSERT_GE(made.size(), 3);
    EXPECT_EQ(made.mid(0, 2),
              (QStringList{QStringLiteral("ExcluiLancamentosConta"), QStringLiteral("getContasLancParteA")}));
    // Finds the first call since the mark in the full log: with 10 logged calls of which 3 are
    // new, that is index 10 - 3 = 7. Its first argument must be the number of the deleted line.
    EXPECT_EQ(s->netLalurA->callLog()[s->netLalurA->callLog().size() - made.size()].args.value(0).toDouble(), line);
    // Greater than 1 means after the two calls checked above, at positions 0 and 1; a missing call
    // gives -1 and fails too.
    EXPECT_GT(made.indexOf(QStringLiteral("setContasLancParteA")), 1);
    EXPECT_FALSE(s->cdsContasLancParteA->Locate(QStringLiteral("NRSEQCONTLALURA"), line));
}

TEST_F(DetailPageTest, DeleteWithoutAFocusedGridDeletesNothing)
{
    TfrmLalurA* s = screen();
    // Relationship 1 shows neither the lines nor the entries, so both flags stay false and the
    // delete has no set to act on, even when the question is answered Yes.
    goTo(QStringLiteral("1"));
    openDetail();
    ASSERT_FALSE(boContasFocado);
    ASSERT_FALSE(boLancamentosFocado);
    const int rows = s->cdsLancParteA->RecordCount();
    dlg().expectMessage(mrYes);
    driver().click(s->sbtExcluir);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), rows);
}

} // namespace
