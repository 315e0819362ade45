// Focus rules of the form: enter/exit order across containers, the veto of a throwing
// OnExit whatever moves the focus, and the Tab order.
#include "Exceptions.h"
#include "ScriptedDialogs.h"
#include "TForm.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TTabSheet.h"

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace classlib;

namespace {

struct FocusForm {
    TForm form{nullptr, QStringLiteral("frmTeste")};
    TPanel* panA = new TPanel(&form, QStringLiteral("panA"));
    TMaskEdit* edA1 = new TMaskEdit(panA, QStringLiteral("edA1"));
    TMaskEdit* edA2 = new TMaskEdit(panA, QStringLiteral("edA2"));
    TPanel* panB = new TPanel(&form, QStringLiteral("panB"));
    TPanel* panB1 = new TPanel(panB, QStringLiteral("panB1"));
    TMaskEdit* edB = new TMaskEdit(panB1, QStringLiteral("edB"));
    QStringList log;

    FocusForm()
    {
        panA->Layout()->addWidget(edA1);
        panA->Layout()->addWidget(edA2);
        panB1->Layout()->addWidget(edB);
        panB->Layout()->addWidget(panB1);
        auto* l = new QVBoxLayout(&form);
        l->addWidget(panA);
        l->addWidget(panB);
        for (TWinControl* c : std::initializer_list<TWinControl*>{panA, edA1, edA2, panB, panB1, edB}) {
            const QString n = c->Widget()->objectName();
            c->OnEnter = [this, n](QObject*) { log << QStringLiteral("enter ") + n; };
            c->OnExit = [this, n](QObject*) { log << QStringLiteral("exit ") + n; };
        }
        form.resize(300, 200);
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

} // namespace

TEST(ControlsFocus, EnterAndExitRunOutermostInInnermostOut)
{
    ScriptedDialogs dlg;
    FocusForm f;
    ASSERT_TRUE(f.form.SetFocusedControl(f.edA1));
    f.log.clear();

    struct Move {
        QWidget* target;
        QStringList expected;
    };
    const std::vector<Move> moves = {
        {f.edB, {"exit edA1", "exit panA", "enter panB", "enter panB1", "enter edB"}},
        {f.edA2, {"exit edB", "exit panB1", "exit panB", "enter panA", "enter edA2"}},
        {f.edA1, {"exit edA2", "enter edA1"}},
    };
    for (const Move& m : moves) {
        f.log.clear();
        EXPECT_TRUE(f.form.SetFocusedControl(m.target));
        EXPECT_EQ(f.log, m.expected) << m.target->objectName().toStdString();
        EXPECT_EQ(f.form.ActiveControl(), m.target);
        EXPECT_EQ(QApplication::focusWidget(), m.target);
    }
    EXPECT_TRUE(dlg.unexpected().isEmpty());
}

TEST(ControlsFocus, ThrowingExitKeepsTheFocusHoweverItMoves)
{
    struct Way {
        const char* name;
        std::function<void(FocusForm&)> move;
    };
    const std::vector<Way> ways = {
        {"SetFocusedControl", [](FocusForm& f) { EXPECT_FALSE(f.form.SetFocusedControl(f.edB)); }},
        {"mouse", [](FocusForm& f) { QTest::mouseClick(f.edB, Qt::LeftButton); }},
        {"Tab",
         [](FocusForm& f) {
             f.edA2->SetTabStop(false);
             QTest::keyClick(f.edA1, Qt::Key_Tab);
         }},
        {"setFocus", [](FocusForm& f) { f.edB->setFocus(); }},
        {"window click",
         [](FocusForm& f) {
             QTest::mouseClick(f.form.windowHandle(), Qt::LeftButton, {},
                               f.edB->mapTo(&f.form, f.edB->rect().center()));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ScriptedDialogs dlg;
        FocusForm f;
        ASSERT_TRUE(f.form.SetFocusedControl(f.edA1));
        f.panA->OnExit = [&](QObject*) {
            f.log << QStringLiteral("exit panA");
            throw Exception(QStringLiteral("Empresa inválida."));
        };
        dlg.expectError(QStringLiteral("Empresa inválida."));
        f.log.clear();
        way.move(f);
        QApplication::processEvents();
        EXPECT_EQ(f.form.ActiveControl(), f.edA1);
        EXPECT_EQ(QApplication::focusWidget(), f.edA1);
        EXPECT_EQ(f.log, (QStringList{"exit edA1", "exit panA"}));
        EXPECT_TRUE(dlg.pending().isEmpty()) << dlg.pending().join(',').toStdString();
        EXPECT_TRUE(dlg.unexpected().isEmpty()) << dlg.unexpected().join(',').toStdString();
    }
}

TEST(ControlsFocus, SilentAbortInExitVetoesWithoutAMessage)
{
    ScriptedDialogs dlg;
    FocusForm f;
    ASSERT_TRUE(f.form.SetFocusedControl(f.edA1));
    f.edA1->OnExit = [](QObject*) { Abort(); };
    EXPECT_FALSE(f.form.SetFocusedControl(f.edB));
    EXPECT_EQ(f.form.ActiveControl(), f.edA1);
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST(ControlsFocus, ExitHandlerThatFocusesItsFieldWins)
{
    ScriptedDialogs dlg;
    FocusForm f;
    ASSERT_TRUE(f.form.SetFocusedControl(f.edA2));
    // A failed check focuses the control concerned and aborts.
    f.panA->OnExit = [&](QObject*) {
        f.form.SetFocusedControl(f.edA1);
        Abort();
    };
    f.log.clear();
    EXPECT_FALSE(f.form.SetFocusedControl(f.edB));
    EXPECT_EQ(f.form.ActiveControl(), f.edA1);
    EXPECT_EQ(QApplication::focusWidget(), f.edA1);
    EXPECT_EQ(f.log, (QStringList{"exit edA2", "enter edA1"}));
}

TEST(ControlsFocus, TabSkipsNonStopsAndThePageControl)
{
    ScriptedDialogs dlg;
    TForm form(nullptr, QStringLiteral("frmTab"));
    auto* l = new QVBoxLayout(&form);
    auto* ed1 = new TMaskEdit(&form, QStringLiteral("ed1"));
    auto* ed2 = new TMaskEdit(&form, QStringLiteral("ed2"));
    ed2->SetTabStop(false);
    auto* pgc = new TPageControl(&form, QStringLiteral("pgc"));
    auto* tsh1 = new TTabSheet(pgc, QStringLiteral("tsh1"), QStringLiteral("Um"));
    auto* ed3 = new TMaskEdit(tsh1, QStringLiteral("ed3"));
    tsh1->Layout()->addWidget(ed3);
    auto* tsh2 = new TTabSheet(pgc, QStringLiteral("tsh2"), QStringLiteral("Dois"));
    auto* ed4 = new TMaskEdit(tsh2, QStringLiteral("ed4"));
    tsh2->Layout()->addWidget(ed4);
    auto* ed5 = new TMaskEdit(&form, QStringLiteral("ed5"));
    ed5->setEnabled(false);
    auto* ed6 = new TMaskEdit(&form, QStringLiteral("ed6"));
    auto* ed7 = new TMaskEdit(&form, QStringLiteral("ed7"));
    ed7->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{ed1, ed2, pgc, ed5, ed6, ed7}) {
        l->addWidget(w);
    }
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    EXPECT_EQ(form.TabOrderList(), (QList<QWidget*>{ed1, ed3, ed6}));
    ASSERT_TRUE(form.SetFocusedControl(ed1));
    const std::vector<std::pair<Qt::Key, QWidget*>> keys = {
        {Qt::Key_Tab, ed3}, {Qt::Key_Tab, ed6}, {Qt::Key_Tab, ed1}, {Qt::Key_Backtab, ed6}, {Qt::Key_Backtab, ed3},
    };
    for (const auto& [key, expected] : keys) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(form.ActiveControl(), expected) << expected->objectName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    ed6->SetTabOrder(0);
    EXPECT_EQ(form.TabOrderList(), (QList<QWidget*>{ed6, ed1, ed3}));
    EXPECT_TRUE(dlg.unexpected().isEmpty());
}

// Hiding or disabling what holds the focus, or changing the page under it from the program,
// runs the exits of what is left and enters nothing the user did not choose.
TEST(ControlsFocus, HidingDisablingOrChangingThePageRestsTheFocusOnAContainer)
{
    struct Screen {
        TForm form{nullptr, QStringLiteral("frmOculta")};
        TMaskEdit* edA = new TMaskEdit(&form, QStringLiteral("edA"));
        TPageControl* pgc = new TPageControl(&form, QStringLiteral("pgc"));
        TTabSheet* tsh1 = new TTabSheet(pgc, QStringLiteral("tsh1"), QStringLiteral("Um"));
        TPanel* panP = new TPanel(tsh1, QStringLiteral("panP"));
        TMaskEdit* edP = new TMaskEdit(panP, QStringLiteral("edP"));
        TMaskEdit* edP2 = new TMaskEdit(tsh1, QStringLiteral("edP2"));
        TTabSheet* tsh2 = new TTabSheet(pgc, QStringLiteral("tsh2"), QStringLiteral("Dois"));
        TMaskEdit* edQ = new TMaskEdit(tsh2, QStringLiteral("edQ"));
        QStringList log;
        Screen()
        {
            panP->Layout()->addWidget(edP);
            tsh1->Layout()->addWidget(panP);
            tsh1->Layout()->addWidget(edP2);
            tsh2->Layout()->addWidget(edQ);
            auto* l = new QVBoxLayout(&form);
            l->addWidget(edA);
            l->addWidget(pgc);
            for (TWinControl* c : std::initializer_list<TWinControl*>{edA, pgc, tsh1, panP, edP, edP2, tsh2, edQ}) {
                const QString n = c->Widget()->objectName();
                c->OnEnter = [this, n](QObject*) { log << QStringLiteral("enter ") + n; };
                c->OnExit = [this, n](QObject*) { log << QStringLiteral("exit ") + n; };
            }
            form.show();
            QApplication::setActiveWindow(&form);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        }
    };
    const struct {
        const char* name;
        const char* focusedBefore;
        std::function<void(Screen&)> act;
        QStringList events;
        const char* holder; // where Qt's focus rests; the form has no active control
        const char* afterTab;
    } cases[] = {
        {"control hidden", "edP", [](Screen& s) { s.edP->hide(); }, {"exit edP"}, "panP", "edP2"},
        {"container hidden", "edP", [](Screen& s) { s.panP->hide(); }, {"exit edP", "exit panP"}, "tsh1", "edP2"},
        {"control disabled", "edP", [](Screen& s) { s.edP->setEnabled(false); }, {"exit edP"}, "panP", "edP2"},
        {"container disabled",
         "edP",
         [](Screen& s) { s.panP->setEnabled(false); },
         {"exit edP", "exit panP"},
         "tsh1",
         "edP2"},
        {"page changed by the program",
         "edP",
         [](Screen& s) { s.pgc->SetActivePage(s.tsh2); },
         {"exit edP", "exit panP", "exit tsh1", "enter tsh2"},
         "tsh2",
         "edQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dlg;
        Screen s;
        ASSERT_TRUE(s.form.SetFocusedControl(s.form.findChild<QWidget*>(QString::fromLatin1(c.focusedBefore))));
        s.log.clear();
        c.act(s);
        QApplication::processEvents();
        EXPECT_EQ(s.log, c.events);
        EXPECT_EQ(s.form.ActiveControl(), nullptr);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.holder);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(s.form.ActiveControl(), nullptr);
        EXPECT_EQ(s.form.ActiveControl()->objectName().toStdString(), c.afterTab);
        EXPECT_TRUE(dlg.unexpected().isEmpty());
    }

    // A page changed by the program while the focus is elsewhere leaves the focus alone.
    ScriptedDialogs dlg;
    Screen s;
    ASSERT_TRUE(s.form.SetFocusedControl(s.edA));
    s.log.clear();
    s.pgc->SetActivePage(s.tsh2);
    EXPECT_TRUE(s.log.isEmpty());
    EXPECT_EQ(s.form.ActiveControl(), s.edA);
    EXPECT_EQ(QApplication::focusWidget(), s.edA);
}

// Ctrl+Tab changes the page from a control on it, also inside a multiple-document area,
// which would otherwise take the key to cycle its windows.
TEST(ControlsFocus, CtrlTabChangesThePageFromAControlOnItInsideADocumentArea)
{
    ScriptedDialogs dlg;
    QMdiArea area;
    auto* form = new TForm(nullptr, QStringLiteral("frmPaginas"));
    auto* pgc = new TPageControl(form, QStringLiteral("pgc"));
    auto* tsh1 = new TTabSheet(pgc, QStringLiteral("tsh1"), QStringLiteral("Um"));
    auto* ed1 = new TMaskEdit(tsh1, QStringLiteral("ed1"));
    tsh1->Layout()->addWidget(ed1);
    auto* tsh2 = new TTabSheet(pgc, QStringLiteral("tsh2"), QStringLiteral("Dois"));
    auto* ed2 = new TMaskEdit(tsh2, QStringLiteral("ed2"));
    tsh2->Layout()->addWidget(ed2);
    (new QVBoxLayout(form))->addWidget(pgc);
    QStringList changes;
    pgc->OnChange = [&](QObject*) { changes << pgc->ActivePage()->objectName(); };
    area.addSubWindow(form);
    area.resize(500, 400);
    area.show();
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    ASSERT_TRUE(form->SetFocusedControl(ed1));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pgc->ActivePage(), tsh2);
    EXPECT_EQ(QApplication::focusWidget(), tsh2) << "the focus is on the new page itself";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->ActiveControl(), ed2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pgc->ActivePage(), tsh1);
    EXPECT_EQ(changes, (QStringList{"tsh2", "tsh1"}));
    EXPECT_TRUE(dlg.unexpected().isEmpty());
}
