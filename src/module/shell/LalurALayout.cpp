// Controls of the screen and the binding of the shell's own handlers.
#include "Cli_fsc41500.h"

#include "Guard.h"
#include "TAction.h"
#include "TBtnPesquisa.h"
#include "TComboBox.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TDBText.h"
#include "TDateEditPlus.h"
#include "TLabel.h"
#include "TLocalizar.h"
#include "TMaskEdit.h"
#include "TNumberEdit.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TSplitter.h"
#include "TTabSheet.h"

#include <QBoxLayout>
#include <QHeaderView>

using namespace classlib;

namespace {

// Options shared by the three grids; setupGrid adds what differs, such as dgCancelOnExit for the
// two detail grids.
constexpr TDBGridOptions kGridOptions =
    TDBGridOptions(dgEditing) | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete;

// Turns the panel's own layout sideways instead of installing another, because a Qt widget holds
// just one layout.
QHBoxLayout* row(TPanel* panel)
{
    panel->Layout()->setDirection(QBoxLayout::LeftToRight);
    return static_cast<QHBoxLayout*>(panel->Layout());
}

// The caption is read as UTF-8 since captions carry accents, as in "Total de Adições"; the object
// name is plain ASCII, for which Latin-1 is enough.
TLabel* boldLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new TLabel(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
    label->SetBold(true);
    return label;
}

void setupGrid(TDBGrid* grid, TDataSource* source, TDBGridOptions extra)
{
    grid->SetDataSource(source);
    grid->SetOptions(kGridOptions | extra);
    grid->verticalHeader()->hide();
    // The column widths are fixed in pixels; a compact font lets a full date fit its column.
    QFont f = grid->font();
    // The size is scaled from the grid's current font and not set outright, so it follows the
    // application's font: 10 points become 8.5.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    grid->setFont(f);
    grid->horizontalHeader()->setFont(f);
    // Flat titles with little padding, so a title fits a narrow column.
    grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #e9eef4; color: #1f2d3d; padding: 2px 2px;"
                       " border: none; border-right: 1px solid #c8d0da; border-bottom: 1px solid #b8c2ce; }"));
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: #d6dce4; }"));
}

// Section headings of the detail page: a light band across the panel, so each area reads as
// a titled block without a second frame around it.
void styleHeading(TPanel* panel)
{
    // A panel without a heading is left alone. Callers set the caption before they call this.
    if (QLabel* heading = panel->Heading()) {
        heading->setStyleSheet(QStringLiteral("QLabel { background: #dfe6ee; color: #1f2d3d; padding: 3px 8px;"
                                              " border-bottom: 1px solid #c2ccd8; font-weight: bold; }"));
        heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// A lookup button drawn as a button, as tall as the edit it serves.
void styleLookup(TBtnPesquisa* button, QWidget* edit)
{
    button->setAutoRaise(false);
    // The height comes from sizeHint because the layout has not placed the edit yet, so its actual
    // height would still be meaningless.
    button->setFixedSize(26, edit->sizeHint().height());
}

// The bar of totals under a grid: a quiet band, labels bold, values right-aligned.
void styleTotals(TPanel* panel)
{
    panel->setFrameShape(QFrame::NoFrame);
    // Without this Qt would not paint the palette's Window colour set below, and the band would
    // not show.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0xf1, 0xf4, 0xf8));
    panel->setPalette(pal);
}

// Returns the area's box layout, or gives the area a horizontal one without margins on first use.
// Repeated calls therefore add to the same layout. An area with a layout of another kind does not
// suit, as Qt refuses a second one.
QBoxLayout* layoutOf(QWidget* area)
{
    if (auto* l = qobject_cast<QBoxLayout*>(area->layout())) {
        return l;
    }
    auto* l = new QHBoxLayout(area);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

} // namespace

// Builds the controls from top to bottom: toolbar, selection header, list page, detail page and
// navigator line. The data sources, pages and main grid it refers to must exist already, and it
// has to run before bindShellEvents, which assigns handlers to the controls made here.
void TfrmLalurA::createLayout()
{
    SetCaption(QStringLiteral("Registro de Ajustes do Período Base (Parte A)"));
    lblCodTela->SetCaption(QStringLiteral("FSC41500"));

    netLalurA = new rpc::TNetConnection(this, QStringLiteral("netLalurA"));
    netLalurA->ServerName = QStringLiteral("FSC41500.rdmLalurA");

    // Toolbar.
    btnImportar = new TSpeedButton(nullptr, QStringLiteral("btnImportar"), QStringLiteral("Importar"));
    btnImportar->SetHint(QStringLiteral("Importar Lançamentos Padronizados pela RFB"));
    btnImportar->SetGlyph(QStringLiteral("⇩"));
    // The button is created without a parent; its place in the toolbar comes from AddToolButton.
    AddToolButton(btnImportar);
    btnDemonstracao = new TSpeedButton(nullptr, QStringLiteral("btnDemonstracao"), QStringLiteral("Lucro"));
    btnDemonstracao->SetHint(QStringLiteral("Demonstração do Lucro Real: lucro ajustado, compensações e tributo"));
    AddToolButton(btnDemonstracao);
    sbtAjuda->SetVisible(false);
    actAjuda->SetVisible(false);
    actImprimir->SetEnabled(false);
    // Localizar looks for the text in the code, the description and the history.
    Localizar()->Campos = {QStringLiteral("CDLANCAMENT"), QStringLiteral("DSLANCAMENT"), QStringLiteral("DSHISTLANC")};

    // Selection header.
    panEmpresa = new TPanel(headerArea(), QStringLiteral("panEmpresa"));
    panEmpresa->setFrameShape(QFrame::StyledPanel);
    QHBoxLayout* h = row(panEmpresa);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(6);
    layoutOf(headerArea())->addWidget(panEmpresa);

    lblEmpresa = boldLabel(panEmpresa, "lblEmpresa", "Empresa");
    medCdEmpresa = new TMaskEdit(panEmpresa, QStringLiteral("medCdEmpresa"));
    // Two optional digits: a 9 in the mask accepts a digit but does not demand one, so a company
    // code can be typed with a single digit or left blank.
    medCdEmpresa->SetEditMask(QStringLiteral("99;0; "));
    medCdEmpresa->SetMaxLength(2);
    medCdEmpresa->setFixedWidth(36);
    lblEmpresa->SetFocusControl(medCdEmpresa);
    btpEmpresa = new TBtnPesquisa(panEmpresa, QStringLiteral("btpEmpresa"));
    styleLookup(btpEmpresa, medCdEmpresa);
    btpEmpresa->SetHint(QStringLiteral("Pesquisar"));
    btpEmpresa->SetAssociate(medCdEmpresa);
    // The lookup reads CDEMPRESA from the rows of this source. btpEmpresaBeforePesq reopens the
    // query behind it with all parameters set for a full list, so the search is not held to the
    // company now shown.
    btpEmpresa->DataSource = dtsEmpresa;
    btpEmpresa->FieldCodigo = QStringLiteral("CDEMPRESA");
    medNmEmpresa = new TMaskEdit(panEmpresa, QStringLiteral("medNmEmpresa"));
    // The name cannot be typed: it is filled from the company query and blanked by
    // medCdEmpresaChange as soon as the code changes.
    medNmEmpresa->setEnabled(false);
    medNmEmpresa->SetTabStop(false);
    // The name takes what the header leaves (a small window keeps the dates and the tax whole).
    medNmEmpresa->setMinimumWidth(100);

    lblPeriodo = boldLabel(panEmpresa, "lblPeriodo", "Periodo");
    depInicial = new TDateEditPlus(panEmpresa, QStringLiteral("depInicial"));
    lblA = boldLabel(panEmpresa, "lblA", "a");
    depFinal = new TDateEditPlus(panEmpresa, QStringLiteral("depFinal"));
    depInicial->setFixedWidth(160);
    depFinal->setFixedWidth(160);
    lblPeriodo->SetFocusControl(depInicial);

    lblTributo = boldLabel(panEmpresa, "lblTributo", "Tributo");
    cboTributo = new TComboBox(panEmpresa, QStringLiteral("cboTributo"));
    cboTributo->SetStyle(TComboBox::csDropDownList);
    cboTributo->SetItems({QStringLiteral("IRPJ"), QStringLiteral("CSLL")});
    cboTributo->setFixedWidth(80);
    lblTributo->SetFocusControl(cboTributo);

    h->addWidget(lblEmpresa);
    h->addWidget(medCdEmpresa);
    h->addWidget(btpEmpresa);
    // The only widget in the row with a stretch factor, so it alone grows when the window gets
    // wider.
    h->addWidget(medNmEmpresa, 1);
    h->addSpacing(14);
    h->addWidget(lblPeriodo);
    h->addWidget(depInicial);
    h->addWidget(lblA);
    h->addWidget(depFinal);
    h->addSpacing(14);
    h->addWidget(lblTributo);
    h->addWidget(cboTributo);
    h->addStretch(0);

    // List page.
    tshFolhaDados->SetCaption(QStringLiteral("Lançamentos Adição/Exclusão"));
    tshFormulario->SetCaption(QStringLiteral("Detalhamento dos Lançamentos (ECF)"));
    tshFormulario->SetEnabled(false);
    pgcPadrao->SetTabStop(false);

    setupGrid(dbgPadrao, dtsPadrao, dgAlwaysShowSelection);
    // Columns the grid may already have are dropped, so the list shows just the ones added below,
    // in this order.
    dbgPadrao->ClearColumns();
    dbgPadrao->AddColumn(QStringLiteral("DTLANCAMENT"), 72);
    dbgPadrao->AddColumn(QStringLiteral("CDLANCAMENT"), 48)->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    // Description and type cannot be typed in the grid, unlike the code beside them, which also
    // carries the "..." button.
    dbgPadrao->AddColumn(QStringLiteral("DSLANCAMENT"), 144)->SetReadOnly(true);
    dbgPadrao->AddColumn(QStringLiteral("IDTIPOLANC"), 84)->SetReadOnly(true);
    dbgPadrao->AddColumn(QStringLiteral("IDRELACAO"), 153)
        ->SetPickList({QStringLiteral("1 - Conta Parte B"), QStringLiteral("2 - Conta Contábil"),
                       QStringLiteral("3 - Conta Parte B e Conta Contábil"), QStringLiteral("4 - Sem Relacionamento")});
    dbgPadrao->AddColumn(QStringLiteral("DSHISTLANC"), 254);
    dbgPadrao->AddColumn(QStringLiteral("VRLANCAMENT"), 96);

    panTotalizador = new TPanel(tshFolhaDados, QStringLiteral("panTotalizador"));
    styleTotals(panTotalizador);
    QHBoxLayout* t = row(panTotalizador);
    t->setContentsMargins(10, 5, 10, 5);
    t->setSpacing(8);
    lblAdicao = boldLabel(panTotalizador, "lblAdicao", "Total de Adições");
    nedAdicao = new TNumberEdit(panTotalizador, QStringLiteral("nedAdicao"));
    lblExclusao = boldLabel(panTotalizador, "lblExclusao", "Total de Exclusões");
    nedExclusao = new TNumberEdit(panTotalizador, QStringLiteral("nedExclusao"));
    for (TNumberEdit* n : {nedAdicao, nedExclusao}) {
        n->SetTabStop(false);
        n->setFixedWidth(140);
    }
    // The stretch comes first and takes the spare room, which pushes both totals to the right
    // edge.
    t->addStretch(1);
    t->addWidget(lblAdicao);
    t->addWidget(nedAdicao);
    t->addSpacing(28);
    t->addWidget(lblExclusao);
    t->addWidget(nedExclusao);
    folhaDadosLayout()->addWidget(panTotalizador);

    // Detail page: Part B account.
    panContaParteB = new TPanel(tshFormulario, QStringLiteral("panContaParteB"));
    panContaParteB->SetCaption(QStringLiteral("Com Conta na Parte B"));
    styleHeading(panContaParteB);
    QHBoxLayout* b = row(panContaParteB);
    b->setContentsMargins(10, 6, 10, 6);
    b->setSpacing(6);
    dbeContaParteB = new TDBEdit(panContaParteB, QStringLiteral("dbeContaParteB"));
    // The edit is bound to the same source as the list grid, so it shows the Part B account of the
    // row selected there. Its field is CDCONTCTBLB, while the lookup below reads CDCONTCTBL from
    // the chart of accounts; the two names differ by one letter and must not be swapped.
    dbeContaParteB->SetDataSource(dtsPadrao);
    dbeContaParteB->SetDataField(QStringLiteral("CDCONTCTBLB"));
    dbeContaParteB->setFixedWidth(150);
    btpContCtbl = new TBtnPesquisa(panContaParteB, QStringLiteral("btpContCtbl"));
    styleLookup(btpContCtbl, dbeContaParteB);
    btpContCtbl->SetHint(QStringLiteral("Pesquisar"));
    btpContCtbl->SetAssociate(dbeContaParteB);
    btpContCtbl->DataSource = dtsContCtbl;
    btpContCtbl->FieldCodigo = QStringLiteral("CDCONTCTBL");
    btpContCtbl->EmptyError = QStringLiteral("Conta Contábil não cadastrada.");
    medNmContCtbl = new TMaskEdit(panContaParteB, QStringLiteral("medNmContCtbl"));
    medNmContCtbl->setEnabled(false);
    medNmContCtbl->SetTabStop(false);
    medNmContCtbl->setMinimumWidth(160);
    medNmContCtbl->setMaximumWidth(420);
    b->addWidget(dbeContaParteB);
    b->addWidget(btpContCtbl);
    // The name grows with the window up to its maximum of 420 pixels; the stretch after it takes
    // the rest, so the edit and button stay at the left.
    b->addWidget(medNmContCtbl, 1);
    b->addStretch(1);

    // Detail page: accounts and their entries, side by side.
    panRelacionamento = new TPanel(tshFormulario, QStringLiteral("panRelacionamento"));
    panRelacionamento->SetCaption(
        QStringLiteral("Relacionamento das Contas envolvidas na parte A com seus respectivos Lançamentos Contábeis"));
    styleHeading(panRelacionamento);
    panRelacionamento->Layout()->setContentsMargins(4, 4, 4, 4);
    splContas = new TSplitter(panRelacionamento, QStringLiteral("splContas"));
    splContas->setHandleWidth(7);
    // Neither side can be dragged down to nothing, so accounts and entries both stay in view.
    splContas->setChildrenCollapsible(false);
    splContas->setStyleSheet(
        QStringLiteral("QSplitter::handle { background: #e3e8ee; margin: 0 2px; border-left: 1px solid #c8d0da;"
                       " border-right: 1px solid #c8d0da; }"));
    panRelacionamento->Layout()->addWidget(splContas, 1);

    // A QSplitter takes its child widgets as panes in the order they are created. The accounts
    // panel must therefore be made before the entries panel to stand at the left, and the indexes
    // 0 and 1 used for the stretch factors follow that order.
    panContasContabeis = new TPanel(splContas, QStringLiteral("panContasContabeis"));
    panContasContabeis->SetCaption(QStringLiteral("Contas Contábeis"));
    styleHeading(panContasContabeis);
    dbgContasLancParteA = new TDBGrid(panContasContabeis, QStringLiteral("dbgContasLancParteA"));
    // The selected account stays marked when the focus moves over to the entries grid.
    // dgCancelOnExit drops a newly inserted line in which nothing was typed when the grid is left,
    // so no blank line is posted.
    setupGrid(dbgContasLancParteA, dtsContasLancParteA, TDBGridOptions(dgAlwaysShowSelection) | dgCancelOnExit);
    dbgContasLancParteA->AddColumn(QStringLiteral("CDCONTCTBL"), 80)->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    dbgContasLancParteA->AddColumn(QStringLiteral("NMCONTCTBL"), 195);
    dbgContasLancParteA->AddColumn(QStringLiteral("VRCDCONTCTBL"), 102);
    dbgContasLancParteA->AddColumn(QStringLiteral("ID"))->SetPickList({QStringLiteral("DB"), QStringLiteral("CR")});
    panContasContabeis->Layout()->addWidget(dbgContasLancParteA, 1);

    panLancamentosContas = new TPanel(splContas, QStringLiteral("panLancamentosContas"));
    panLancamentosContas->SetCaption(QStringLiteral("Lançamentos Contábeis Envolvidos"));
    styleHeading(panLancamentosContas);
    dbgLancContas = new TDBGrid(panLancamentosContas, QStringLiteral("dbgLancContas"));
    setupGrid(dbgLancContas, dtsLancCont, dgCancelOnExit);
    dbgLancContas->AddColumn(QStringLiteral("DTLANCCONT"), 77);
    // Of the four columns only the date and the number accept typing; history and amount are
    // read-only.
    dbgLancContas->AddColumn(QStringLiteral("NRLANCCONT"))->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    dbgLancContas->AddColumn(QStringLiteral("DSHISTLANC"), 187)->SetReadOnly(true);
    dbgLancContas->AddColumn(QStringLiteral("VRLANCAMENT"), 96)->SetReadOnly(true);
    panLancamentosContas->Layout()->addWidget(dbgLancContas, 1);

    panTotalLancParteA = new TPanel(panLancamentosContas, QStringLiteral("panTotalLancParteA"));
    styleTotals(panTotalLancParteA);
    QHBoxLayout* tl = row(panTotalLancParteA);
    tl->setContentsMargins(10, 5, 10, 5);
    tl->setSpacing(8);
    // Kept in a local variable since nothing else here needs it; the panel is its parent and so
    // deletes it.
    auto* lblTotLancA = boldLabel(panTotalLancParteA, "lblTotLancA", "Total dos Lançamentos");
    medTotLancA = new TMaskEdit(panTotalLancParteA, QStringLiteral("medTotLancA"));
    // Unlike the disabled name edits this one is read-only, so its text keeps the normal colour
    // and can still be selected; the next line takes it out of the tab order.
    medTotLancA->SetReadOnly(true);
    medTotLancA->SetTabStop(false);
    medTotLancA->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    medTotLancA->setFixedWidth(140);
    // Reads like the list page's totals: a value on the band, not an input box.
    medTotLancA->setFrame(false);
    medTotLancA->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    tl->addStretch(1);
    tl->addWidget(lblTotLancA);
    tl->addWidget(medTotLancA);
    panLancamentosContas->Layout()->addWidget(panTotalLancParteA);
    // Equal factors let both panes share in any change of width alike.
    splContas->setStretchFactor(0, 1);
    splContas->setStretchFactor(1, 1);

    formularioLayout()->setSpacing(6);
    formularioLayout()->addWidget(panContaParteB);
    formularioLayout()->addWidget(panRelacionamento, 1);
    // With the relationship panel hidden the Part B panel keeps its height at the top.
    panContaParteB->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A stretch of 0 gets no room while the relationship panel, with its factor of 1, is visible.
    // Once that panel is hidden the spacer takes the free height, which keeps the Part B panel at
    // the top.
    formularioLayout()->addStretch(0);

    // Navigator line.
    dbtNome = new TDBText(navigatorArea(), QStringLiteral("dbtNome"));
    // Bound to the list's own source, so the line names the current adjustment on either page and
    // follows the navigator without further code.
    dbtNome->SetDataSource(dtsPadrao);
    dbtNome->SetDataField(QStringLiteral("DSLANCAMENT"));
    layoutOf(navigatorArea())->addWidget(dbtNome, 1);
}

// Connects the controls to the methods of this form. It needs the controls from createLayout, and
// it has to run before FormCreate opens the connection, because the host and port are set in the
// BeforeConnect handler.
void TfrmLalurA::bindShellEvents()
{
    netLalurA->BeforeConnect = [this](QObject* s) { netLalurABeforeConnect(s); };
    btpEmpresa->OnBeforePesq = [this](QObject* s, bool& c) { btpEmpresaBeforePesq(s, c); };
    btpEmpresa->OnAfterPesq = [this](QObject* s) { btpEmpresaAfterPesq(s); };
    medCdEmpresa->OnChange = [this](QObject* s) { medCdEmpresaChange(s); };
    medCdEmpresa->OnExit = [this](QObject* s) { medCdEmpresaExit(s); };
    // Enter and exit work as a pair: the first empties the list, the second loads it for whatever
    // the header then holds.
    panEmpresa->OnEnter = [this](QObject* s) { panEmpresaEnter(s); };
    panEmpresa->OnExit = [this](QObject* s) { panEmpresaExit(s); };
    pgcPadrao->OnExit = [this](QObject* s) { pgcPadraoExit(s); };
    btnImportar->OnClick = [this](QObject* s) { btnImportarClick(s); };
    btnDemonstracao->OnClick = [this](QObject* s) { btnDemonstracaoClick(s); };
    // Moving to another row matters here only on the detail page, whose contents must be prepared
    // again for the new row; on the list page the grid follows by itself.
    dbnPadrao->OnClick = [this](QObject*, TDBNavigator::TNavigateBtn) {
        if (pgcPadrao->ActivePage() == tshFormulario) {
            preparaDetalhe();
        }
    };
    // What the user changes in the header from outside it (text dropped on an edit, the wheel
    // over the tax; the company lookup follows its pick itself).
    for (TMaskEdit* edit : {medCdEmpresa, static_cast<TMaskEdit*>(depInicial), static_cast<TMaskEdit*>(depFinal)}) {
        // textEdited reports only what the user changes, not SetText, so the codes and dates
        // written by the form itself do not come back here as new selections. The casts above give
        // the list one element type. Typing inside the header also arrives, but selecaoAlterada
        // leaves that to the header's exit.
        connect(edit, &QLineEdit::textEdited, this, [this] { guard([this] { selecaoAlterada(); }); });
    }
    // activated likewise fires only on user action, and even when the same item is picked again;
    // selecaoAlterada then finds the key unchanged and does not reload.
    connect(cboTributo, &QComboBox::activated, this, [this] { guard([this] { selecaoAlterada(); }); });
}
