// Masks, shared actions, the page control and the scripted dialogs.
#include "Exceptions.h"
#include "Guard.h"
#include "ScriptedDialogs.h"
#include "TAction.h"
#include "TForm.h"
#include "TMaskEdit.h"
#include "TMenuItem.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace classlib;

// Drives masked edits, shared actions, a page control and scripted dialogs through simulated keys,
// clicks and direct calls, then checks the state they end in. Each test builds its own widgets, so
// none depends on another. The dialog tests rely on a ScriptedDialogs object standing behind
// dialogs() while it lives: answers are queued first, calls consume them, and what did not match
// is read back from pending() and unexpected().
TEST(ControlsMaskEdit, MasksTakeTheClassLibraryForm)
{
    struct Case {
        const char* mask;
        const char* typed;
        const char* text;
    };
    // The middle part of the mask decides whether Text() keeps the literals: the same eight digits
    // give 12/03/2026 with 1 and 12032026 with 0. Letters find no place in a digit position, so
    // "a7b" leaves 7, and a third digit is dropped from a two-digit mask. An untouched date mask
    // reads as empty text, not as bare slashes.
    const std::vector<Case> cases = {
        {"99;0; ", "12", "12"},
        {"99;0; ", "1", "1"},
        {"99;0; ", "a7b", "7"},
        {"99;0; ", "123", "12"},
        {"99;0; ", "01", "01"},
        {"99;0; ", "00", "00"},
        {"99/99/9999;1; ", "01022026", "01/02/2026"},
        {"!99/99/9999;1;_", "12032026", "12/03/2026"},
        {"!99/99/9999;0;_", "12032026", "12032026"},
        {"!99/99/9999;1;_", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " <- " + c.typed);
        TMaskEdit ed(nullptr, QStringLiteral("medTeste"));
        ed.SetEditMask(QString::fromUtf8(c.mask));
        QTest::keyClicks(&ed, QString::fromUtf8(c.typed));
        EXPECT_EQ(ed.Text(), QString::fromUtf8(c.text));
    }
    // In a Qt mask 9 demands a digit while 0 lets it be absent, so the optional digit of the class
    // library has to become 0.
    EXPECT_EQ(TMaskEdit::toQtInputMask(QStringLiteral("99;0; ")), QStringLiteral("00; "));
}

TEST(ControlsMaskEdit, OnChangeFollowsEveryTextChangeAndOnKeyPressFilters)
{
    TMaskEdit ed(nullptr, QStringLiteral("medTeste"));
    ed.SetMaxLength(3);
    int changes = 0;
    ed.OnChange = [&](QObject*) { ++changes; };
    // The key comes by reference; setting it to a null QChar swallows the keystroke.
    ed.OnKeyPress = [](QObject*, QChar& key) {
        if (key == QLatin1Char('-')) {
            key = QChar();
        }
    };
    // Five keys make three changes: the dash is filtered out and "d" exceeds the length of 3.
    QTest::keyClicks(&ed, QStringLiteral("a-bcd"));
    EXPECT_EQ(ed.Text(), QStringLiteral("abc"));
    EXPECT_EQ(changes, 3);
    ed.SetText(QStringLiteral("x"));
    EXPECT_EQ(changes, 4);
}

TEST(ControlsAction, ButtonAndMenuShareTheActionState)
{
    TForm form;
    TAction act(&form, QStringLiteral("actIncluir"), QStringLiteral("Incluir"));
    TSpeedButton btn(&form, QStringLiteral("sbtIncluir"));
    TMenuItem item(&form, QStringLiteral("mniIncluir"));
    btn.SetAction(&act);
    item.SetAction(&act);
    int runs = 0;
    act.OnExecute = [&](QObject*) { ++runs; };

    act.SetEnabled(false);
    EXPECT_FALSE(btn.isEnabled());
    EXPECT_FALSE(item.isEnabled());
    // Enabling one control writes through to the action, which passes it on to the other.
    btn.SetEnabled(true);
    EXPECT_TRUE(act.Enabled());
    EXPECT_TRUE(item.isEnabled());
    item.SetEnabled(false);
    EXPECT_FALSE(act.Enabled());
    EXPECT_FALSE(btn.isEnabled());

    btn.Click(); // disabled: nothing runs
    item.trigger();
    EXPECT_EQ(runs, 0);
    act.SetEnabled(true);
    btn.Click();
    item.trigger();
    EXPECT_EQ(runs, 2);
    // The button was given no caption of its own; the text comes from the action.
    EXPECT_EQ(btn.Caption(), QStringLiteral("Incluir"));
}

TEST(ControlsPageControl, OnlyTheUsersChoiceFiresOnChangeAndDisabledPagesStayShut)
{
    ScriptedDialogs dlg;
    TForm form;
    auto* l = new QVBoxLayout(&form);
    auto* pgc = new TPageControl(&form, QStringLiteral("pgcPadrao"));
    l->addWidget(pgc);
    auto* lista = new TTabSheet(pgc, QStringLiteral("tshFolhaDados"), QStringLiteral("Lista"));
    auto* detalhe = new TTabSheet(pgc, QStringLiteral("tshFormulario"), QStringLiteral("Detalhe"));
    int changes = 0;
    pgc->OnChange = [&](QObject*) { ++changes; };
    form.show();

    // Setting the page from code switches it silently, whereas SelectTab below counts as the
    // user's choice and raises OnChange.
    pgc->SetActivePage(detalhe);
    EXPECT_EQ(pgc->ActivePage(), detalhe);
    EXPECT_EQ(changes, 0);

    EXPECT_TRUE(pgc->SelectTab(0));
    EXPECT_EQ(pgc->ActivePage(), lista);
    EXPECT_EQ(changes, 1);

    detalhe->SetEnabled(false);
    EXPECT_FALSE(pgc->tabBar()->isTabEnabled(1));
    EXPECT_FALSE(pgc->SelectTab(1));
    // The click on the disabled tab must not count either: changes reaches 2 only through the
    // later click, once the page is enabled again.
    QTest::mouseClick(pgc->tabBar(), Qt::LeftButton, {}, pgc->tabBar()->tabRect(1).center());
    EXPECT_EQ(pgc->ActivePage(), lista);
    detalhe->SetEnabled(true);
    QTest::mouseClick(pgc->tabBar(), Qt::LeftButton, {}, pgc->tabBar()->tabRect(1).center());
    EXPECT_EQ(pgc->ActivePage(), detalhe);
    EXPECT_EQ(changes, 2);

    // Clearing allow vetoes the switch before it happens, so the former page stays active.
    pgc->OnChanging = [](QObject*, bool& allow) { allow = false; };
    QTest::mouseClick(pgc->tabBar(), Qt::LeftButton, {}, pgc->tabBar()->tabRect(0).center());
    EXPECT_EQ(pgc->ActivePage(), detalhe);
    EXPECT_TRUE(dlg.unexpected().isEmpty());
}

TEST(ControlsDialogs, ScriptedAnswersInOrderAndRecordsTheUnexpected)
{
    ScriptedDialogs dlg;
    EXPECT_EQ(&dialogs(), &dlg);
    // Part of the message is enough to match the question asked below.
    dlg.expectMessage(mrYes, QStringLiteral("Confirma"));
    dlg.expectFile(QStringLiteral("tabela.txt"));
    EXPECT_EQ(dialogs().MessageDlg(QStringLiteral("Confirma a exclusão?"), TMsgDlgType::mtConfirmation, mbYes | mbNo),
              mrYes);
    EXPECT_EQ(dialogs().OpenFile(QStringLiteral("Importar"), QStringLiteral("*.txt")), QStringLiteral("tabela.txt"));
    EXPECT_TRUE(dlg.unexpected().isEmpty());

    // A message arrives while a lookup is next in the script: it is answered with mrCancel and
    // recorded, and the lookup is not used up.
    dlg.expectLookup([](TDataSource*) { return 0; });
    EXPECT_EQ(dialogs().MessageDlg(QStringLiteral("Outra?"), TMsgDlgType::mtConfirmation, mbYes | mbNo), mrCancel);
    EXPECT_EQ(dlg.unexpected().size(), 1);
    EXPECT_EQ(dlg.pending().size(), 1); // the lookup is still waiting
    EXPECT_EQ(dlg.shown().size(), 3);

    {
        // Scripts nest: the inner one takes over dialogs() and hands it back to dlg when its scope
        // ends.
        ScriptedDialogs inner;
        EXPECT_EQ(&dialogs(), &inner);
    }
    EXPECT_EQ(&dialogs(), &dlg);
    dlg.clear();
}

TEST(ControlsDialogs, GuardShowsErrorsAndSwallowsTheSilentAbort)
{
    ScriptedDialogs dlg;
    dlg.expectError(QStringLiteral("falhou"));
    // No exception may escape guard. Three throws leave two dialogs shown, because Abort ends the
    // work without a message.
    guard([] { throw Exception(QStringLiteral("falhou")); });
    guard([] { Abort(); });
    dlg.expectError(QStringLiteral("padrão"));
    guard([] { throw std::runtime_error("erro padrão"); });
    EXPECT_TRUE(dlg.unexpected().isEmpty());
    EXPECT_TRUE(dlg.pending().isEmpty());
    EXPECT_EQ(dlg.shown().size(), 2);
}
