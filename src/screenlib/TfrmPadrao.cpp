/*
 * Builds the frame shared by the screens: menu and toolbar, header area, list and form pages, and
 * navigator, all around the data source dtsPadrao. Each command is one action shared by a button
 * and a menu item; running it calls a virtual click method that a screen can override, except
 * help, which runs its button's OnClick. Data links follow the data set states and switch Verify
 * and Print on or off. The constructor's order matters, since later parts use widgets and sources
 * made earlier.
 */
#include "TfrmPadrao.h"

#include "Dialogs.h"
#include "TAction.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TLabel.h"
#include "TLocalizar.h"
#include "TMenuItem.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

using namespace classlib;

namespace {

// One row per command; buildToolbar makes the action, the button and the menu item from it.
struct Command {
    const char* name; // component name without prefix
    const char* caption;
    const char* glyph;
    QKeyCombination shortcut; // keys no control of a screen uses itself
};

// The order is the order on the toolbar and in the menu. It must match the two pointer arrays in
// buildToolbar, and the separators there go by index.
const Command kCommands[] = {
    {"Incluir", "Incluir", "+", Qt::Key_F3},     {"Alterar", "Alterar", "✎", Qt::Key_F4},
    {"Excluir", "Excluir", "✖", Qt::Key_F6},     {"Confirmar", "Confirmar", "✔", Qt::Key_F10},
    {"Cancelar", "Cancelar", "↶", Qt::Key_F11},  {"ListaA", "Lista A", "≡", Qt::Key_F7},
    {"ListaB", "Lista B", "≣", Qt::Key_F8},      {"Localizar", "Localizar", "⌕", Qt::Key_F12},
    {"Verificar", "Verificar", "↻", Qt::Key_F5}, {"Imprimir", "Imprimir", "▤", Qt::CTRL | Qt::Key_P},
    {"Ajuda", "Ajuda", "?", Qt::Key_F1},
};

// Follows every data source of the screen, for the enabled state of Verify.
class EditWatch : public TDataLink {
public:
    // Both notifications lead to a fresh check of all watched sources, because one source leaving
    // its edit does not mean the others have.
    explicit EditWatch(TfrmPadrao* form) : m_form(form) {}
    void dataSetChanged() override { m_form->HabilitaVerificar(); }
    void stateChanged() override { m_form->HabilitaVerificar(); }

private:
    TfrmPadrao* m_form;
};

// Print is offered while the list has rows and is not being edited.
class ImprimirLink : public TDataLink {
public:
    explicit ImprimirLink(TfrmPadrao* form) : m_form(form) {}
    void dataSetChanged() override { update(); }
    void stateChanged() override { update(); }

private:
    void update()
    {
        // The data set is looked up at each notification, so a replaced or removed one is handled;
        // without one Print is disabled.
        TClientDataSet* ds = m_form->dtsPadrao->DataSet();
        m_form->actImprimir->SetEnabled(ds && ds->State() == TDataSetState::Browse && !ds->IsEmpty());
    }
    TfrmPadrao* m_form;
};

// Runs the handler a screen hung on the button itself; with none set the command does nothing.
void runOnClick(TSpeedButton* b)
{
    if (b->OnClick) {
        b->OnClick(b);
    }
}

// Insert counts as editing too; a missing source or data set does not.
bool isEditing(TDataSource* ds)
{
    return ds && ds->DataSet()
           && (ds->DataSet()->State() == TDataSetState::Edit || ds->DataSet()->State() == TDataSetState::Insert);
}

} // namespace

// Creates the message tables and the data source first, since the grid, the navigator and the
// search bar use them.
TfrmPadrao::TfrmPadrao(QWidget* parent, const QString& name) : TForm(parent, name)
{
    msgPadrao = new TMessages(this, QStringLiteral("msgPadrao"));
    msgPadraoBase = new TMessages(this, QStringLiteral("msgPadraoBase"));
    msgPadraoBase->SetLines({
        QStringLiteral("Excl|Confirma a exclusão do registro?"),
        QStringLiteral("Canc|Confirma o cancelamento das alterações?"),
        QStringLiteral("Loc|Localizar:"),
        QStringLiteral("LocN|não encontrado"),
    });
    dtsPadrao = new TDataSource(this, QStringLiteral("dtsPadrao"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Creates mnuPadrao and panMenu, so it must run before the two are put into the layout.
    buildToolbar();
    root->setMenuBar(mnuPadrao);
    root->addWidget(panMenu);

    m_headerArea = new QWidget(this);
    m_headerArea->setObjectName(QStringLiteral("headerArea"));
    auto* header = new QVBoxLayout(m_headerArea);
    header->setContentsMargins(6, 4, 6, 4);
    header->setSpacing(4);
    root->addWidget(m_headerArea);

    buildPages();
    // The stretch factor gives the spare height to the pages; the other parts keep their own.
    root->addWidget(pgcPadrao, 1);

    panNavigator = new TPanel(this, QStringLiteral("panNavigator"));
    panNavigator->Layout()->setDirection(QBoxLayout::LeftToRight);
    panNavigator->Layout()->setContentsMargins(6, 2, 6, 2);
    dbnPadrao = new TDBNavigator(panNavigator, QStringLiteral("dbnPadrao"));
    dbnPadrao->SetDataSource(dtsPadrao);
    panNavigator->Layout()->addWidget(dbnPadrao);
    // An empty area to the right of the navigator buttons, taking the rest of the row's width.
    m_navigatorArea = new QWidget(panNavigator);
    m_navigatorArea->setObjectName(QStringLiteral("navigatorArea"));
    auto* nav = new QHBoxLayout(m_navigatorArea);
    nav->setContentsMargins(8, 0, 0, 0);
    panNavigator->Layout()->addWidget(m_navigatorArea, 1);
    root->addWidget(panNavigator);

    // Needs the list page, the grid, the base messages and actLocalizar, so it comes after the
    // toolbar and the pages are built.
    m_localizar = new TLocalizar(this);
    bindBase();
}

TfrmPadrao::~TfrmPadrao()
{
    // The sources are children and outlive this body: they must not call the watches.
    for (const Watch& w : m_watched) {
        if (w.source) {
            w.source->removeLink(w.link.get());
        }
    }
    // The print link hangs on dtsPadrao separately from the watches and has to be taken off
    // separately.
    dtsPadrao->removeLink(m_imprimirLink.get());
}

void TfrmPadrao::buildToolbar()
{
    panMenu = new TPanel(this, QStringLiteral("panMenu"));
    panMenu->setFrameShape(QFrame::StyledPanel);
    panMenu->Layout()->setDirection(QBoxLayout::LeftToRight);
    panMenu->Layout()->setContentsMargins(4, 2, 4, 2);
    panMenu->Layout()->setSpacing(2);

    mnuPadrao = new QMenuBar(this);
    mnuPadrao->setObjectName(QStringLiteral("mnuPadrao"));
    mnuComandos = mnuPadrao->addMenu(QStringLiteral("&Registro"));
    mnuComandos->setObjectName(QStringLiteral("mnuComandos"));

    // Addresses of the members to fill, in the order of kCommands: entry i of the table sets
    // buttons[i] and actions[i]. A command added in one place only would shift or overrun the
    // others.
    TSpeedButton** buttons[] = {&sbtIncluir, &sbtAlterar,   &sbtExcluir,   &sbtConfirmar, &sbtCancelar, &sbtListaA,
                                &sbtListaB,  &sbtLocalizar, &sbtVerificar, &sbtImprimir,  &sbtAjuda};
    TAction** actions[] = {&actIncluir, &actAlterar,   &actExcluir,   &actConfirmar, &actCancelar, &actListaA,
                           &actListaB,  &actLocalizar, &actVerificar, &actImprimir,  &actAjuda};
    for (int i = 0; i < int(std::size(kCommands)); ++i) {
        const Command& c = kCommands[i];
        const QString caption = QString::fromUtf8(c.caption);
        // The prefix and the table name make the component name: "Incluir" gives actIncluir,
        // sbtIncluir and mniIncluir.
        auto* action = new TAction(this, QStringLiteral("act") + QLatin1String(c.name), caption);
        // The form owns the shortcut, so it works only while the focus is on this screen.
        const QKeySequence keys(c.shortcut);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        // The hint shows the keys in the platform's notation, for example "Incluir (F3)".
        action->SetHint(caption + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        auto* button = new TSpeedButton(panMenu, QStringLiteral("sbt") + QLatin1String(c.name), caption);
        button->SetGlyph(QString::fromUtf8(c.glyph));
        // Button and menu item get the same action, so the command has a single handler and a
        // single enabled state to maintain.
        button->SetAction(action);
        panMenu->Layout()->addWidget(button);
        auto* item = new TMenuItem(mnuComandos, QStringLiteral("mni") + QLatin1String(c.name), caption);
        item->SetAction(action);
        mnuComandos->addAction(item);
        // Separators follow Cancelar (4) and Localizar (7), dividing the menu into editing, list
        // and remaining commands.
        if (i == 4 || i == 7) {
            mnuComandos->addSeparator();
        }
        *buttons[i] = button;
        *actions[i] = action;
    }
    // The stretch and the label must stay the last two items, because AddToolButton counts back
    // over them.
    panMenu->Layout()->addStretch(1);
    lblCodTela = new TLabel(panMenu, QStringLiteral("lblCodTela"));
    lblCodTela->SetBold(true);
    lblCodTela->setContentsMargins(8, 0, 8, 0);
    panMenu->Layout()->addWidget(lblCodTela);
}

void TfrmPadrao::buildPages()
{
    pgcPadrao = new TPageControl(this, QStringLiteral("pgcPadrao"));
    tshFolhaDados = new TTabSheet(pgcPadrao, QStringLiteral("tshFolhaDados"), QStringLiteral("Folha de Dados"));
    tshFormulario = new TTabSheet(pgcPadrao, QStringLiteral("tshFormulario"), QStringLiteral("Formulário"));

    dbgPadrao = new TDBGrid(tshFolhaDados, QStringLiteral("dbgPadrao"));
    dbgPadrao->SetDataSource(dtsPadrao);
    // The grid must be the page's first item: the search bar is inserted at index 1, right after
    // it.
    tshFolhaDados->Layout()->addWidget(dbgPadrao, 1);
    // An empty layout below the grid, without stretch, so the grid keeps the spare height.
    m_folhaDadosLayout = new QVBoxLayout();
    m_folhaDadosLayout->setContentsMargins(0, 0, 0, 0);
    tshFolhaDados->Layout()->addLayout(m_folhaDadosLayout);

    m_formularioLayout = new QVBoxLayout();
    m_formularioLayout->setContentsMargins(0, 0, 0, 0);
    tshFormulario->Layout()->addLayout(m_formularioLayout, 1);
}

void TfrmPadrao::bindBase()
{
    // Virtual calls at event time, so a screen's override runs in place of the base's.
    actIncluir->OnExecute = [this](QObject*) { sbtIncluirClick(sbtIncluir); };
    actAlterar->OnExecute = [this](QObject*) { sbtAlterarClick(sbtAlterar); };
    actExcluir->OnExecute = [this](QObject*) { sbtExcluirClick(sbtExcluir); };
    actConfirmar->OnExecute = [this](QObject*) { sbtConfirmarClick(sbtConfirmar); };
    actCancelar->OnExecute = [this](QObject*) { sbtCancelarClick(sbtCancelar); };
    actVerificar->OnExecute = [this](QObject*) { sbtVerificarClick(sbtVerificar); };
    actListaA->OnExecute = [this](QObject*) { sbtListaAClick(sbtListaA); };
    actListaB->OnExecute = [this](QObject*) { sbtListaBClick(sbtListaB); };
    actImprimir->OnExecute = [this](QObject*) { sbtImprimirClick(sbtImprimir); };
    actLocalizar->OnExecute = [this](QObject*) { sbtLocalizarClick(sbtLocalizar); };
    // Help has no virtual click method; a screen supplies it through the button's OnClick.
    actAjuda->OnExecute = [this](QObject*) { runOnClick(sbtAjuda); };
    // Attached here and not in showEvent, because dtsPadrao already exists at this point.
    m_imprimirLink = std::make_unique<ImprimirLink>(this);
    dtsPadrao->addLink(m_imprimirLink.get());
    pgcPadrao->OnChange = [this](QObject* sender) { pgcPadraoChange(sender); };
    dtsPadrao->OnStateChange = [this](QObject* sender) { dtsPadraoStateChange(sender); };
    // Closing goes through the virtual FormClose, so a screen can choose another close action.
    OnClose = [this](QObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TfrmPadrao::AddToolButton(TSpeedButton* button)
{
    // setParent hides a widget, which is why show is called after the insertion.
    button->setParent(panMenu);
    // Before the stretch and the code label.
    const int at = panMenu->Layout()->count() - 2;
    // With the 11 commands, the stretch and the label there are 13 items, so the first extra
    // button goes in at 11 and the next at 12: they keep the order in which they were added.
    panMenu->Layout()->insertWidget(at, button);
    button->show();
    m_extraButtons.append(button);
}

void TfrmPadrao::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    // The screen's data sources exist once it is created.
    for (TDataSource* source : findChildren<TDataSource*>()) {
        // The event comes at each show; a source already watched is skipped so it does not get a
        // second link. One created since the last show is picked up now.
        const bool known =
            std::any_of(m_watched.cbegin(), m_watched.cend(), [source](const Watch& w) { return w.source == source; });
        if (!known) {
            // The unique_ptr keeps the link's address fixed when m_watched grows, since the source
            // holds the raw pointer.
            m_watched.push_back({source, std::make_unique<EditWatch>(this)});
            source->addLink(m_watched.back().link.get());
        }
    }
    // Sets the first state, as a source may already be editing when its watch is added.
    HabilitaVerificar();
}

void TfrmPadrao::HabilitaVerificar()
{
    // Reloading would drop an edit in progress without its cancel handling.
    bool editing = false;
    // One editing source is enough to disable the command.
    for (const Watch& w : m_watched) {
        editing = editing || isEditing(w.source);
    }
    actVerificar->SetEnabled(!editing);
}

// Does nothing here; it is the hook that THostApplication::CreateForm calls once the constructor
// is done.
void TfrmPadrao::FormCreate(QObject*) {}

void TfrmPadrao::FormClose(QObject*, TCloseAction& Action)
{
    // By default a closed screen is freed, not just hidden, so pointers to it must not be used
    // afterwards.
    Action = TCloseAction::caFree;
}

// An empty hook for screens that react to a page change.
void TfrmPadrao::pgcPadraoChange(QObject*) {}

// Also an empty hook; the links follow the state by themselves, so an override need not call it
// for Verify or Print.
void TfrmPadrao::dtsPadraoStateChange(QObject*) {}

// Works on whatever data set the source has at that moment; a screen that has not set one gets no
// action.
void TfrmPadrao::sbtIncluirClick(QObject*)
{
    if (dtsPadrao->DataSet()) {
        dtsPadrao->DataSet()->Insert();
    }
}

void TfrmPadrao::sbtAlterarClick(QObject*)
{
    if (dtsPadrao->DataSet()) {
        dtsPadrao->DataSet()->Edit();
    }
}

void TfrmPadrao::sbtExcluirClick(QObject*)
{
    TClientDataSet* ds = dtsPadrao->DataSet();
    // Checked before the question, so the user is not asked to confirm a deletion with no row to
    // delete.
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        return;
    }
    if (dialogs().MessageDlg(msgPadraoBase->Msg(QStringLiteral("Excl")), TMsgDlgType::mtConfirmation, mbYes | mbNo)
        == mrYes) {
        // Reached only on an explicit yes; any other answer, closing the dialog included, keeps
        // the row.
        ds->Delete();
    }
}

void TfrmPadrao::sbtConfirmarClick(QObject*)
{
    // Outside Edit and Insert there is nothing to post, and the command is ignored.
    if (isEditing(dtsPadrao)) {
        dtsPadrao->DataSet()->Post();
    }
}

void TfrmPadrao::sbtCancelarClick(QObject*)
{
    // Drops the pending changes at once, without asking; a screen that wants a question overrides
    // this method.
    if (isEditing(dtsPadrao)) {
        dtsPadrao->DataSet()->Cancel();
    }
}

// The base has nothing to reload; a screen overrides this to fetch its data again.
void TfrmPadrao::sbtVerificarClick(QObject*) {}

// This and the next two commands fall back to the button's OnClick, so a screen can either set
// that handler or override the method.
void TfrmPadrao::sbtListaAClick(QObject*)
{
    runOnClick(sbtListaA);
}

void TfrmPadrao::sbtListaBClick(QObject*)
{
    runOnClick(sbtListaB);
}

void TfrmPadrao::sbtImprimirClick(QObject*)
{
    runOnClick(sbtImprimir);
}

void TfrmPadrao::sbtLocalizarClick(QObject*)
{
    // The search bar decides whether this opens it or moves to the next match.
    m_localizar->Executar();
}
