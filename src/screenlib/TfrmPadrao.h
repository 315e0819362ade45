#pragma once

// Complete types of the members, so a screen can use them as the widgets they are.
#include "TAction.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TForm.h"
#include "TLabel.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <vector>

class QMenuBar;
class QMenu;
class QVBoxLayout;
class TLocalizar;

// The base screen: toolbar and menu with the commands, a header area, the page control with
// the list page (grid over dtsPadrao) and the form page, and the navigator line.
// The handlers below are bound by the base; a screen overrides them (and may call the
// base's version first). Every button click and menu entry runs through classlib::guard.
class TfrmPadrao : public classlib::TForm {
    Q_OBJECT
public:
    using TCloseAction = classlib::TCloseAction;

    explicit TfrmPadrao(QWidget* parent = nullptr, const QString& name = QStringLiteral("frmPadrao"));
    ~TfrmPadrao() override;

    // Toolbar.
    classlib::TPanel* panMenu;
    classlib::TSpeedButton *sbtIncluir, *sbtAlterar, *sbtExcluir, *sbtConfirmar, *sbtCancelar, *sbtListaA, *sbtListaB,
        *sbtLocalizar, *sbtVerificar, *sbtImprimir, *sbtAjuda;
    // One action a command, shared by its toolbar button and its menu entry (enabled state).
    classlib::TAction *actIncluir, *actAlterar, *actExcluir, *actConfirmar, *actCancelar, *actListaA, *actListaB,
        *actLocalizar, *actVerificar, *actImprimir, *actAjuda;
    QMenuBar* mnuPadrao;
    QMenu* mnuComandos;

    classlib::TLabel* lblCodTela;

    // Pages.
    classlib::TPageControl* pgcPadrao;
    classlib::TTabSheet *tshFolhaDados, *tshFormulario;
    classlib::TDBGrid* dbgPadrao;
    classlib::TDataSource* dtsPadrao;

    // Navigator line.
    classlib::TPanel* panNavigator;
    classlib::TDBNavigator* dbnPadrao;

    TMessages* msgPadrao;     // the screen's texts
    TMessages* msgPadraoBase; // "Excl", "Canc"

    // Where a screen puts its header, between the toolbar and the pages (a QVBoxLayout).
    QWidget* headerArea() const { return m_headerArea; }
    // Layout of the list page below dbgPadrao (e.g. a totals panel).
    QVBoxLayout* folhaDadosLayout() const { return m_folhaDadosLayout; }
    // Layout of the form page.
    QVBoxLayout* formularioLayout() const { return m_formularioLayout; }
    // Part of the navigator line right of the navigator (e.g. a record's name).
    QWidget* navigatorArea() const { return m_navigatorArea; }

    // The search over the list (the Localizar command).
    TLocalizar* Localizar() const { return m_localizar; }

    // Adds a screen's own button at the end of the toolbar (the form becomes its parent).
    void AddToolButton(classlib::TSpeedButton* button);

    // Handlers bound by the base.
    virtual void FormCreate(QObject* Sender);
    virtual void FormClose(QObject* Sender, TCloseAction& Action); // base: caFree
    virtual void pgcPadraoChange(QObject* Sender);                 // on a user page change
    virtual void dtsPadraoStateChange(QObject* Sender);
    virtual void sbtIncluirClick(QObject* Sender);   // Insert
    virtual void sbtAlterarClick(QObject* Sender);   // Edit
    virtual void sbtExcluirClick(QObject* Sender);   // asks "Excl", then Delete
    virtual void sbtConfirmarClick(QObject* Sender); // posts dtsPadrao's set when editing
    virtual void sbtCancelarClick(QObject* Sender);  // Cancel
    virtual void sbtVerificarClick(QObject* Sender);
    // The list and print commands. Base: the button's OnClick, when a screen set one.
    virtual void sbtListaAClick(QObject* Sender);
    virtual void sbtListaBClick(QObject* Sender);
    virtual void sbtImprimirClick(QObject* Sender);
    virtual void sbtLocalizarClick(QObject* Sender); // base: the search bar under the list

    // Verify is enabled while no record set of the screen is in edit or insert.
    void HabilitaVerificar();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void buildPages();
    void bindBase();

    QWidget* m_headerArea = nullptr;
    QVBoxLayout* m_folhaDadosLayout = nullptr;
    QVBoxLayout* m_formularioLayout = nullptr;
    QWidget* m_navigatorArea = nullptr;
    QList<classlib::TSpeedButton*> m_extraButtons;
    struct Watch {
        QPointer<classlib::TDataSource> source;
        std::unique_ptr<classlib::TDataLink> link;
    };
    std::vector<Watch> m_watched;
    TLocalizar* m_localizar = nullptr;
    std::unique_ptr<classlib::TDataLink> m_imprimirLink; // Imprimir follows the list's rows
};
