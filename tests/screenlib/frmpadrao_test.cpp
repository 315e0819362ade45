/*
 * Checks what derived screens get from TfrmPadrao and TfrmRotiGeral, through two small subclasses
 * whose overrides leave a trace: TfrmTeste appends to a string list, TfrmDialogo counts calls. The
 * fixture builds its screen with CreateForm, which runs FormCreate before it returns, and a
 * ScreenDriver then clicks and presses keys as a user would. The log and the state of the screen's
 * data set tell whether the override or the base's handler ran. Questions and modal dialogs are
 * answered through a DialogsScope, told what to expect before the action that raises them.
 */
#include "ClientDataSet.h"
#include "ScreenDriver.h"
#include "TAction.h"
#include "TDBGrid.h"
#include "THostApplication.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include "TfrmPadrao.h"
#include "TfrmRotiGeral.h"
#include <QKeySequence>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using classlib::TDataSetState;
using classlib::TFieldType;
using testsupport::ScreenDriver;

namespace {

// A screen that overrides some of the base's handlers and records what ran.
class TfrmTeste : public TfrmPadrao {
public:
    explicit TfrmTeste(QStringList* log) : TfrmPadrao(nullptr, "frmTeste"), m_log(log)
    {
        // Open but empty after CreateDataSet: the tests rely on this, since a click on sbtAlterar
        // inserts when there is no row to edit.
        cds = new classlib::TClientDataSet(this, "cdsTeste");
        cds->AddField("CODIGO", TFieldType::String, 4);
        cds->CreateDataSet();
        dtsPadrao->SetDataSet(cds);
    }
    // The entry is logged before the throw, so a failing creation still leaves one "FormCreate"
    // for CreateFormTest to count.
    void FormCreate(QObject* sender) override
    {
        TfrmPadrao::FormCreate(sender);
        *m_log << "FormCreate";
        if (failCreate) {
            throw classlib::Exception("sem conexão");
        }
    }
    // Leaves out the base call on purpose: if the set stays in Browse after a click, the base's
    // handler was really replaced, not merely preceded.
    void sbtIncluirClick(QObject*) override { *m_log << "Incluir da tela"; }
    void pgcPadraoChange(QObject* sender) override
    {
        TfrmPadrao::pgcPadraoChange(sender);
        *m_log << "pgcPadraoChange";
    }
    void dtsPadraoStateChange(QObject*) override { *m_log << "state"; }

    // Static because it must be set before the form exists, as FormCreate already runs inside
    // CreateForm. It outlives each form, so whoever sets it has to clear it again.
    static inline bool failCreate = false;
    classlib::TClientDataSet* cds;

private:
    // Not owned: points to the caller's list, which must outlive the form.
    QStringList* m_log;
};

// Finds an entry by the part of its text before the tab, so "Incluir" matches "Incluir\tF3".
// Returns nullptr when no entry has that caption.
QAction* menuEntry(TfrmPadrao* form, const QString& caption)
{
    for (QAction* a : form->mnuComandos->actions()) {
        if (a->text().section(QLatin1Char('\t'), 0, 0) == caption) {
            return a;
        }
    }
    return nullptr;
}

class FrmPadraoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the form is built, so that a value left by another test can't make this
        // creation throw.
        TfrmTeste::failCreate = false;
        form.reset(Application().CreateForm<TfrmTeste>(&log));
        form->resize(900, 600);
        driver = std::make_unique<ScreenDriver>(form.get());
    }

    // Members are destroyed in reverse order, which matters here: the driver goes before the form
    // it points to, the form before the log it writes to, and the dialog scope last. Keep the
    // order when adding members.
    ScreenDriver::DialogsScope dialogs;
    QStringList log;
    std::unique_ptr<TfrmTeste> form;
    std::unique_ptr<ScreenDriver> driver;
};

} // namespace

// Button and menu entry are tied through one action, so the state is switched from both ends: on
// the button, which must reach the entry, and on the action, which must reach both.
TEST_F(FrmPadraoTest, ToolbarButtonAndMenuEntryShareEnabledState)
{
    struct Case {
        classlib::TSpeedButton* button;
        const char* caption;
    } cases[] = {{form->sbtIncluir, "Incluir"}, {form->sbtExcluir, "Excluir"},     {form->sbtConfirmar, "Confirmar"},
                 {form->sbtListaA, "Lista A"},  {form->sbtLocalizar, "Localizar"}, {form->sbtImprimir, "Imprimir"}};
    for (const auto& c : cases) {
        QAction* entry = menuEntry(form.get(), c.caption);
        ASSERT_NE(entry, nullptr) << c.caption;
        c.button->SetEnabled(false);
        EXPECT_FALSE(entry->isEnabled()) << c.caption;
        c.button->SetEnabled(true);
        EXPECT_TRUE(entry->isEnabled()) << c.caption;
        c.button->Action()->SetEnabled(false);
        EXPECT_FALSE(c.button->isEnabled()) << c.caption;
        EXPECT_FALSE(entry->isEnabled()) << c.caption;
        c.button->Action()->SetEnabled(true);
    }
}

TEST_F(FrmPadraoTest, ScreensHandlerRunsInPlaceOfTheBase)
{
    // This one entry comes from SetUp, where CreateForm ran the handler.
    EXPECT_EQ(log.count("FormCreate"), 1);
    log.clear();
    // The toolbar and the menu are two routes to the same handler, hence two equal entries in the
    // log.
    driver->click(form->sbtIncluir);
    menuEntry(form.get(), "Incluir")->trigger();
    EXPECT_EQ(log, (QStringList{"Incluir da tela", "Incluir da tela"}));
    EXPECT_EQ(form->cds->State(), TDataSetState::Browse) << "the base's Insert did not run";

    // Not overridden: the base's handlers act on dtsPadrao's set.
    log.clear();
    driver->click(form->sbtAlterar); // Edit on an empty set inserts
    EXPECT_EQ(form->cds->State(), TDataSetState::Insert);
    EXPECT_EQ(log, QStringList{"state"}) << "dtsPadrao's state changes reach the screen's handler";
    form->cds->FieldByName("CODIGO")->SetAsString("A1");
    // Confirming posts the inserted row: the set goes from Insert back to Browse and holds one
    // record.
    driver->click(form->sbtConfirmar);
    EXPECT_EQ(form->cds->State(), TDataSetState::Browse);
    EXPECT_EQ(form->cds->RecordCount(), 1);
}

TEST_F(FrmPadraoTest, ExcluirAsksTheBaseTextAndDeletesOnYesOnly)
{
    EXPECT_EQ(form->msgPadraoBase->Msg("Excl"), "Confirma a exclusão do registro?");
    EXPECT_EQ(form->msgPadraoBase->Msg("Canc"), "Confirma o cancelamento das alterações?");
    form->cds->Append();
    form->cds->FieldByName("CODIGO")->SetAsString("A1");
    form->cds->Post();

    // The answer is queued before the click, because the question comes up while the click is
    // being handled. "No" leaves the one record in place; "Yes" further down brings the count to
    // 0.
    dialogs->expectMessage(classlib::mrNo, "Confirma a exclusão do registro?");
    driver->click(form->sbtExcluir);
    EXPECT_EQ(form->cds->RecordCount(), 1);
    dialogs->expectMessage(classlib::mrYes, "Confirma a exclusão do registro?");
    driver->click(form->sbtExcluir);
    EXPECT_EQ(form->cds->RecordCount(), 0);
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
}

TEST_F(FrmPadraoTest, PageChangeHandlerFiresOnUserChangeOnly)
{
    EXPECT_EQ(form->tshFolhaDados->PageControl(), form->pgcPadrao);
    EXPECT_EQ(form->dbgPadrao->DataSource(), form->dtsPadrao);
    log.clear();
    // Two changes from code, there and back, must log nothing. SelectTab below takes the user's
    // path and logs exactly one entry.
    form->pgcPadrao->SetActivePage(form->tshFormulario);
    form->pgcPadrao->SetActivePage(form->tshFolhaDados);
    EXPECT_TRUE(log.isEmpty()) << "a change by the program is silent";
    EXPECT_TRUE(form->pgcPadrao->SelectTab(form->tshFormulario->PageIndex()));
    EXPECT_EQ(log, QStringList{"pgcPadraoChange"});
    EXPECT_EQ(form->pgcPadrao->ActivePage(), form->tshFormulario);
}

TEST_F(FrmPadraoTest, BaseCloseFreesTheScreen)
{
    // Starts from a value other than the expected one, so caFree can only have been set by
    // FormClose.
    TfrmPadrao::TCloseAction action = TfrmPadrao::TCloseAction::caHide;
    form->FormClose(form.get(), action);
    EXPECT_EQ(action, TfrmPadrao::TCloseAction::caFree);
}

TEST_F(FrmPadraoTest, ScreenButtonsJoinTheToolbar)
{
    // Created without a parent; AddToolButton puts it under panMenu, and from then on Qt deletes
    // it together with the panel.
    auto* btn = new classlib::TSpeedButton(nullptr, "btnImportar", "Importar");
    form->AddToolButton(btn);
    EXPECT_EQ(btn->parentWidget(), static_cast<QWidget*>(form->panMenu));
    EXPECT_EQ(ScreenDriver::find<classlib::TSpeedButton>(form.get(), "btnImportar"), btn);
    EXPECT_NE(form->headerArea(), nullptr);
}

TEST(CreateFormTest, FailedFormCreateDeletesTheFormAndPassesTheError)
{
    QStringList log;
    TfrmTeste::failCreate = true;
    QPointer<TfrmTeste> created;
    try {
        created = Application().CreateForm<TfrmTeste>(&log);
        FAIL() << "FormCreate's error was swallowed";
    } catch (const classlib::Exception& e) {
        EXPECT_EQ(e.Message(), "sem conexão");
    }
    // Reset by hand, since this test doesn't use the fixture.
    TfrmTeste::failCreate = false;
    EXPECT_EQ(log.count("FormCreate"), 1);
    EXPECT_TRUE(created.isNull());
}

namespace {

class TfrmDialogo : public TfrmRotiGeral {
public:
    TfrmDialogo() : TfrmRotiGeral(nullptr, "frmDialogo") {}
    void FormShow(QObject*) override { ++shows; }
    // Replaces the base's handler: without SetModalResult here, the dialog would have no mrOk to
    // give back.
    void sbtConfirmaClick(QObject*) override
    {
        ++confirms;
        SetModalResult(classlib::mrOk);
    }
    int shows = 0;
    int confirms = 0;
};

} // namespace

TEST(TfrmRotiGeralTest, ConfirmAndShowHandlersAreTheDialogs)
{
    ScreenDriver::DialogsScope dialogs;
    TfrmDialogo dlg;
    // The lambda plays the user while ShowModal runs: it clicks confirm, which sets the modal
    // result, and returns that result for ShowModal to hand to the caller.
    dialogs->expectModal([](QWidget* form) {
        auto* d = static_cast<TfrmDialogo*>(form);
        ScreenDriver(d).click(d->sbtConfirma);
        return d->ModalResult();
    });
    EXPECT_EQ(dlg.ShowModal(), classlib::mrOk);
    EXPECT_EQ(dlg.confirms, 1);
    EXPECT_GE(dlg.shows, 1);
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
}

// For Incluir on F3 the hint must read "Incluir (F3)" and the menu text "Incluir", a tab, then
// "F3". The key name is taken from QKeySequence in native form, as its spelling can differ by
// platform.
TEST_F(FrmPadraoTest, EachCommandHasAShortcutShownInItsHintAndMenuEntry)
{
    const struct {
        classlib::TSpeedButton* button;
        const char* caption;
        Qt::Key key;
        const char* logged; // what the screen's handler logs; nullptr: not overridden here
    } cases[] = {
        {form->sbtIncluir, "Incluir", Qt::Key_F3, "Incluir da tela"},
        {form->sbtAlterar, "Alterar", Qt::Key_F4, nullptr},
        {form->sbtExcluir, "Excluir", Qt::Key_F6, nullptr},
        {form->sbtConfirmar, "Confirmar", Qt::Key_F10, nullptr},
        {form->sbtCancelar, "Cancelar", Qt::Key_F11, nullptr},
        {form->sbtListaA, "Lista A", Qt::Key_F7, nullptr},
        {form->sbtListaB, "Lista B", Qt::Key_F8, nullptr},
        {form->sbtLocalizar, "Localizar", Qt::Key_F12, nullptr},
        {form->sbtVerificar, "Verificar", Qt::Key_F5, nullptr},
        {form->sbtAjuda, "Ajuda", Qt::Key_F1, nullptr},
    };
    // Key presses go to the focused widget, so focus has to be inside the screen before a shortcut
    // is tried.
    ASSERT_TRUE(driver->focus(form->dbgPadrao));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString keys = QKeySequence(c.key).toString(QKeySequence::NativeText);
        EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.caption) + QStringLiteral(" (") + keys + QLatin1Char(')'));
        QAction* entry = menuEntry(form.get(), QString::fromUtf8(c.caption));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), QString::fromUtf8(c.caption) + QLatin1Char('\t') + keys);
        // The key is pressed just where the override logs something; for the other commands the
        // hint and the menu text are what is checked.
        if (c.logged) {
            log.clear();
            driver->pressKey(c.key);
            EXPECT_EQ(log, QStringList{QString::fromUtf8(c.logged)});
        }
    }
}

// An insert counts as editing too. The button and its action must both go off, and cancelling the
// insert must turn the button on again with no further call.
TEST_F(FrmPadraoTest, VerifyIsDisabledWhileARecordSetOfTheScreenIsEdited)
{
    EXPECT_TRUE(form->sbtVerificar->isEnabled());
    driver->click(form->sbtAlterar); // Edit on an empty set inserts
    ASSERT_EQ(form->cds->State(), TDataSetState::Insert);
    EXPECT_FALSE(form->sbtVerificar->isEnabled());
    EXPECT_FALSE(form->actVerificar->isEnabled());
    form->cds->Cancel();
    EXPECT_TRUE(form->sbtVerificar->isEnabled());
}
