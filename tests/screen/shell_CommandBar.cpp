// The command bar's enabled states and the detail page's availability. The tables of the rules
// (HabilitaAbaFormulario, HabilitaBotoes) are walked over packets made for each case, which no
// demo selection holds all of; the list page's states are reached as a user reaches them.
#include "ScreenFixture.h"

#include "DataPacket.h"
#include "TAction.h"
#include "TBtnPesquisa.h"
#include "TComboBox.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QDate>

using classlib::TDataPacket;
using classlib::TRow;

namespace {

// Drives the screen's enable rules and compares what comes out with tables of expected states.
// showAdjustment swaps the loaded list for a single made-up row, after which a test calls
// HabilitaAbaFormulario or HabilitaBotoes itself and reads the controls. bar() takes the current
// state and expectBar() compares it with the wanted one, so a test is a sequence of situations on
// one screen. The list page's states come from a real load and real clicks instead. The sequence
// numbers 999999 and 888888 tie the made-up adjustment, account line and entry together.
class CommandBarTest : public ScreenFixture {
protected:
    // One adjustment of the given relationship and kind in the list (through Data, as a load).
    void showAdjustment(const QString& relacao, const QString& tipo)
    {
        TfrmLalurA* s = screen();
        TDataPacket packet = s->cdsLancParteA->Data();
        // The row is sized from the packet's own fields and filled by field name, so the column
        // order does not matter. Columns not named below keep the value a fresh row gives them.
        TRow row(packet.fields().size());
        row[packet.fieldIndex(QStringLiteral("CDEMPRESA"))] = QStringLiteral("01");
        row[packet.fieldIndex(QStringLiteral("DTLANCAMENT"))] = classlib::dateToDays(QDate::currentDate());
        row[packet.fieldIndex(QStringLiteral("CDLANCAMENT"))] = QStringLiteral("2.01");
        row[packet.fieldIndex(QStringLiteral("IDTIPOLANC"))] = tipo;
        // No relationship is stored as a null value, not as an empty text; the "" case of the page
        // table comes through here.
        row[packet.fieldIndex(QStringLiteral("IDRELACAO"))] = relacao.isEmpty() ? QVariant() : QVariant(relacao);
        row[packet.fieldIndex(QStringLiteral("VRLANCAMENT"))] = 100.0;
        row[packet.fieldIndex(QStringLiteral("NRSEQLALURA"))] = 999999.0;
        packet.mutableRows() = {row};
        s->cdsLancParteA->SetData(packet);
    }

    // Filled by position, both in bar() and in the expected lists, so the order of these fields
    // must not change: {true, true, false, true, false} means header, include and delete on, alter
    // and confirm off.
    struct Bar {
        bool header, incluir, alterar, excluir, confirmar;
    };
    Bar bar() const
    {
        TfrmLalurA* s = screen();
        return {s->medCdEmpresa->isEnabled(), s->actIncluir->Enabled(), s->actAlterar->Enabled(),
                s->actExcluir->Enabled(), s->actConfirmar->Enabled()};
    }
    // Uses EXPECT throughout, so one run reports each control that differs, with the situation's
    // name. Cancel has no field of its own in Bar because it has to match confirm.
    void expectBar(const Bar& want, const char* situation) const
    {
        TfrmLalurA* s = screen();
        const Bar got = bar();
        EXPECT_EQ(got.header, want.header) << situation;
        EXPECT_EQ(got.incluir, want.incluir) << situation;
        EXPECT_EQ(got.alterar, want.alterar) << situation;
        EXPECT_EQ(got.excluir, want.excluir) << situation;
        EXPECT_EQ(got.confirmar, want.confirmar) << situation;
        EXPECT_EQ(s->actCancelar->Enabled(), want.confirmar) << situation;
        // The buttons follow their menu entries; the import button follows include.
        EXPECT_EQ(s->sbtIncluir->Enabled(), want.incluir) << situation;
        EXPECT_EQ(s->btnImportar->Enabled(), want.incluir) << situation;
        // The element type is spelled out because the controls have different classes and a plain
        // braced list could not deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{s->depInicial, s->depFinal, s->cboTributo, s->btpEmpresa}) {
            EXPECT_EQ(w->isEnabled(), want.header) << situation << " " << w->objectName().toStdString();
        }
    }
};

struct PageCase {
    const char* relacao;
    const char* tipo;
    bool page, parteB, relacionamento;
};

TEST_F(CommandBarTest, DetailPageFollowsRelationshipAndKind)
{
    // Kind R keeps the page disabled for relationships 1 to 3, and relationship 4 or none does so
    // for kind A. Where the page is enabled, 1 shows the Part B panel, 2 the relationship panel
    // and 3 both.
    const PageCase cases[] = {
        {"1", "A", true, true, false},   {"2", "E", true, false, true},   {"3", "A", true, true, true},
        {"4", "A", false, false, false}, {"", "A", false, false, false},  {"1", "R", false, false, false},
        {"2", "R", false, false, false}, {"3", "R", false, false, false},
    };
    TfrmLalurA* s = screen();
    for (const PageCase& c : cases) {
        const std::string name = std::string("relationship '") + c.relacao + "' kind " + c.tipo;
        showAdjustment(QString::fromLatin1(c.relacao), QString::fromLatin1(c.tipo));
        s->HabilitaAbaFormulario();
        EXPECT_EQ(s->tshFormulario->Enabled(), c.page) << name;
        // isVisibleTo asks whether the panel would show if the page did. isVisible would be false
        // here for both panels as long as the list page is in front.
        EXPECT_EQ(s->panContaParteB->isVisibleTo(s->tshFormulario), c.parteB) << name;
        EXPECT_EQ(s->panRelacionamento->isVisibleTo(s->tshFormulario), c.relacionamento) << name;
    }
}

TEST_F(CommandBarTest, ActiveDetailPageThatBecomesDisabledReturnsToTheList)
{
    TfrmLalurA* s = screen();
    showAdjustment(QStringLiteral("1"), QStringLiteral("A"));
    s->HabilitaAbaFormulario();
    // The page has to be enabled and in front before the row changes to relationship 4, otherwise
    // the return to the list page would prove nothing.
    s->pgcPadrao->SetActivePage(s->tshFormulario);
    showAdjustment(QStringLiteral("4"), QStringLiteral("A"));
    s->HabilitaAbaFormulario();
    EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFolhaDados);
}

TEST_F(CommandBarTest, ListPageStates)
{
    TfrmLalurA* s = screen();
    load();
    expectBar({true, true, true, true, false}, "list browsing, not empty");
    EXPECT_TRUE(s->actListaA->Enabled());
    EXPECT_TRUE(s->actLocalizar->Enabled());

    driver().click(s->sbtAlterar);
    ASSERT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Edit);
    expectBar({false, false, false, false, true}, "adjustment in edit");
    EXPECT_FALSE(s->actListaA->Enabled());
    EXPECT_FALSE(s->actLocalizar->Enabled());
    // The answer is lined up before the click, because the question comes up while the click is
    // still being handled.
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma o cancelamento"));
    driver().click(s->sbtCancelar);
    expectBar({true, true, true, true, false}, "after cancel");

    // A year without adjustments.
    for (QWidget* date : {static_cast<QWidget*>(s->depInicial), static_cast<QWidget*>(s->depFinal)}) {
        driver().clearText(date);
        // Typed as digits without slashes: 01/01/2001 to 31/12/2001.
        driver().typeText(date == s->depInicial ? QStringLiteral("01012001") : QStringLiteral("31122001"));
    }
    load();
    ASSERT_TRUE(s->cdsLancParteA->IsEmpty());
    // With no row there is nothing to alter or delete, but include stays on so that a first
    // adjustment can be entered.
    expectBar({true, true, false, false, false}, "list empty");
    EXPECT_FALSE(s->actListaA->Enabled());
    EXPECT_FALSE(s->tshFormulario->Enabled());
}

TEST_F(CommandBarTest, DetailPageStatesWithTheAccountLinesFocused)
{
    TfrmLalurA* s = screen();
    load();
    // Replaces the rows just loaded. Relationship 2 is chosen because its detail page has the
    // account lines this test needs to focus.
    showAdjustment(QStringLiteral("2"), QStringLiteral("A"));
    s->HabilitaAbaFormulario();
    ASSERT_TRUE(s->pgcPadrao->SelectTab(s->tshFormulario->PageIndex()));

    // One account line; the entries set as filtered to it.
    TDataPacket lines = s->cdsContasLancParteA->Data();
    TRow line(lines.fields().size());
    line[lines.fieldIndex(QStringLiteral("CDCONTCTBL"))] = QStringLiteral("1.1.1.01.0001");
    line[lines.fieldIndex(QStringLiteral("ID"))] = QStringLiteral("D");
    line[lines.fieldIndex(QStringLiteral("NRSEQLALURA"))] = 999999.0;
    // The entry made further down carries the same 888888, which is what makes it belong to this
    // line.
    line[lines.fieldIndex(QStringLiteral("NRSEQCONTLALURA"))] = 888888.0;
    lines.mutableRows() = {line};
    s->cdsContasLancParteA->SetData(lines);
    ASSERT_TRUE(focus(s->dbgContasLancParteA));
    ASSERT_TRUE(boContasFocado) << "entering the lines' panel points the command bar at the lines";

    s->cdsLancCont->SetData(s->cdsLancCont->Data()); // no linked entry
    s->HabilitaBotoes(s->dtsContasLancParteA);
    expectBar({true, true, true, true, false}, "lines browsing, line without entries");
    EXPECT_FALSE(s->actListaA->Enabled()) << "list commands only on the list page";

    TDataPacket entries = s->cdsLancCont->Data();
    TRow entry(entries.fields().size());
    entry[entries.fieldIndex(QStringLiteral("NRSEQCONTLALURA"))] = 888888.0;
    entry[entries.fieldIndex(QStringLiteral("VRLANCAMENT"))] = 10.0;
    entries.mutableRows() = {entry};
    s->cdsLancCont->SetData(entries);
    s->HabilitaBotoes(s->dtsContasLancParteA);
    // Compared with the line without entries, just alter changes: a line that has entries can
    // still be deleted but not altered.
    expectBar({true, true, false, true, false}, "lines browsing, line with entries");

    // While the adjustment is being edited the header stays disabled, even with the lines browsing.
    s->cdsLancParteA->Edit();
    s->HabilitaBotoes(s->dtsContasLancParteA);
    EXPECT_FALSE(s->medCdEmpresa->isEnabled());
    EXPECT_TRUE(s->actConfirmar->Enabled());
    EXPECT_TRUE(s->actIncluir->Enabled()) << "include follows the focused set";
    s->cdsLancParteA->Cancel();
}

} // namespace
