// The screen's record sets, controls and message table, and its launch.
#include "Cli_parteb.h"

#include "PacketLayouts.h"
#include "TADOIBQuery.h"
#include "TAction.h"
#include "TBtnPesquisa.h"
#include "TComboBox.h"
#include "TDBGrid.h"
#include "THostApplication.h"
#include "TLabel.h"
#include "TMaskEdit.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <cmath>

using namespace classlib;

namespace {

// Both are set by CriaParteB and reset together by the form's destructor; g_criado decides whether
// the next launch builds a form or shows the existing one.
TfrmParteB* g_form = nullptr;
bool g_criado = false;

// Each line is a key, a bar and the text; %1 to %4 are places for values to be filled in when the
// message is shown. createDataSets loads the list into msgPadrao.
const char* const kMessages[] = {
    "EMPR_N|Empresa não cadastrada.",
    "EMPR_DEV|Empresa deve ser informada.",
    "ANO_DEV|Ano deve ser informado (quatro dígitos).",
    "CONTA_DEV|Conta da Parte B deve ser informada.",
    "CONTA_TROCA|A conta não pode ser trocada: exclua a conta e inclua outra.",
    "DESC_DEV|Descrição da conta deve ser informada.",
    "DTCRIACAO_DEV|Data de criação da conta deve ser informada.",
    "SALDO_DEV|Saldo inicial não pode ser negativo: informe o valor e o indicador D ou C.",
    "DC_DEV|Indicador do saldo inicial deve ser D ou C.",
    "DATA_DEV|Data do lançamento deve ser informada.",
    "VALOR_DEV|Valor do lançamento deve ser maior que zero.",
    "IND_DEV|Indicador do lançamento deve ser CR, DB, PF ou BC.",
    "HIST_DEV|Histórico do lançamento deve ser informado.",
    "SEM_CONTA|Selecione uma conta cadastrada na Parte B antes de lançar.",
    "COPIA_SUBST|Já existem %1 saldos iniciais de %2 para o %3. Deseja substituí-los pelos saldos finais de %4?",
    "COPIA_OK|%1 saldos iniciais de %2 copiados dos saldos finais de %3.",
    "Excl|Confirma a exclusão?",
    "CARREGANDO|Carregando a Parte B...",
    "GRAVANDO|Gravando a Parte B...",
};

// Creates the fields in the order of the layout. A field without an entry in labels is still
// created and holds data, but is hidden, so a new layout column stays out of sight until it gets a
// label.
void addFields(TClientDataSet* ds, const TFieldDefs& layout, const QHash<QString, const char*>& labels)
{
    for (const TFieldDef& def : layout) {
        TField* f = ds->AddField(def.name, def.type, def.size);
        const auto it = labels.constFind(def.name);
        f->Visible = it != labels.constEnd();
        if (f->Visible) {
            f->DisplayLabel = QString::fromUtf8(*it);
        }
        // Both tests are needed: a Float with another prefix keeps its default text, and a VR name
        // of another type is not treated as money.
        if (def.type == TFieldType::Float && def.name.startsWith(QLatin1String("VR"))) {
            // Money as the Part A screen shows it: without sign, "#,##0.00"; the D/C beside it.
            f->Alignment = TAlignment::RightJustify;
            // Only the displayed text changes; the field keeps its sign and full value. Null shows
            // as blank, which keeps it distinct from a zero amount.
            f->OnGetText = [](TField* sender, QString& text, bool) {
                text = sender->IsNull() ? QString()
                                        : FormatFloat(QStringLiteral("#,##0.00"), std::fabs(sender->AsFloat()));
            };
        }
    }
}

// The options shared by the grids; setupGrid takes dgEditing out again for a grid that is only
// read.
constexpr TDBGridOptions kGridOptions =
    TDBGridOptions(dgEditing) | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete;

// Gives the screen's grids one look and binds them to their source. It adds no columns;
// createLayout does that after this call.
void setupGrid(TDBGrid* grid, TDataSource* source, bool editable)
{
    grid->SetDataSource(source);
    grid->SetOptions(editable ? kGridOptions | dgAlwaysShowSelection
                              : (kGridOptions & ~TDBGridOptions(dgEditing)) | dgAlwaysShowSelection);
    grid->verticalHeader()->hide();
    QFont f = grid->font();
    // Scaled from the grid's current font, so 10 points become 8.5. Calling setupGrid twice on one
    // grid would shrink it twice.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    grid->setFont(f);
    grid->horizontalHeader()->setFont(f);
    grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #e9eef4; color: #1f2d3d; padding: 2px 2px;"
                       " border: none; border-right: 1px solid #c8d0da; border-bottom: 1px solid #b8c2ce; }"));
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: #d6dce4; }"));
}

// The name is plain ASCII, while the caption may carry accents and is therefore read as UTF-8.
TLabel* boldLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new TLabel(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
    label->SetBold(true);
    return label;
}

// Reuses the box layout an area already has and creates a row without margins only where there is
// none. The area must not hold a layout of another kind, since Qt does not install a second one on
// the same widget.
QBoxLayout* layoutOf(QWidget* area)
{
    if (auto* l = qobject_cast<QBoxLayout*>(area->layout())) {
        return l;
    }
    auto* l = new QHBoxLayout(area);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

// A panel without a heading label is left as it is.
void heading(TPanel* panel)
{
    if (QLabel* h = panel->Heading()) {
        h->setStyleSheet(QStringLiteral("QLabel { background: #dfe6ee; color: #1f2d3d; padding: 3px 8px;"
                                        " border-bottom: 1px solid #c2ccd8; font-weight: bold; }"));
    }
}

} // namespace

// Null until CriaParteB has built the form and again after the form is destroyed, so callers must
// check it.
TfrmParteB* frmParteB()
{
    return g_form;
}

// The order matters: createLayout hands the grids and the lookup button the data sources made by
// createDataSets, and bindEvents comes last, when both the record sets and the controls exist.
TfrmParteB::TfrmParteB(QWidget* parent) : TfrmPadrao(parent, QStringLiteral("frmParteB"))
{
    createDataSets();
    createLayout();
    bindEvents();
}

// Clears the globals only when they refer to this instance, so destroying another instance leaves
// the launched form registered. Both are reset together, because a true g_criado with a null
// g_form would make CriaParteB show a form that is gone.
TfrmParteB::~TfrmParteB()
{
    if (g_form == this) {
        g_form = nullptr;
        g_criado = false;
    }
}

// Builds the three client record sets, the company lookup, their data sources and the message
// table. Fields must be added before FieldByName can set their masks, and the record sets must
// exist before the data sources point to them.
void TfrmParteB::createDataSets()
{
    cdsContasParteB = new TClientDataSet(this, QStringLiteral("cdsContasParteB"));
    // The D/C label repeats because each amount is followed by its own side column; the field
    // name, not the label, tells them apart.
    addFields(cdsContasParteB, layouts::contasParteB(),
              {{QStringLiteral("CDCONTCTBLB"), "Conta"},
               {QStringLiteral("DSCONTA"), "Descrição"},
               {QStringLiteral("DTCRIACAO"), "Criação"},
               {QStringLiteral("CDPADRAORFB"), "Cód. RFB"},
               {QStringLiteral("DTLIMITE"), "Limite"},
               {QStringLiteral("NRCNPJ"), "CNPJ"},
               {QStringLiteral("VRSALDOINI"), "Saldo Inicial"},
               {QStringLiteral("IDDCSALDOINI"), "D/C"},
               {QStringLiteral("VRPARTEA"), "Parte A"},
               {QStringLiteral("IDDCPARTEA"), "D/C"},
               {QStringLiteral("VRPARTEB"), "Parte B"},
               {QStringLiteral("IDDCPARTEB"), "D/C"},
               {QStringLiteral("VRSALDOFIM"), "Saldo Final"},
               {QStringLiteral("IDDCSALDOFIM"), "D/C"}});
    cdsLancParteB = new TClientDataSet(this, QStringLiteral("cdsLancParteB"));
    addFields(cdsLancParteB, layouts::lancParteB(),
              {{QStringLiteral("DTLANCAMENT"), "Data"},
               {QStringLiteral("IDINDICADOR"), "Indicador"},
               {QStringLiteral("VRLANCAMENT"), "Valor"},
               {QStringLiteral("CDCONTCTBLBCTP"), "Contrapartida"},
               {QStringLiteral("DSHISTORICO"), "Histórico"},
               {QStringLiteral("IDREALIZACAO"), "Realização"}});
    cdsMovParteA = new TClientDataSet(this, QStringLiteral("cdsMovParteA"));
    addFields(cdsMovParteA, layouts::movParteA(),
              {{QStringLiteral("DTLANCAMENT"), "Data"},
               {QStringLiteral("CDLANCAMENT"), "Código"},
               {QStringLiteral("IDTIPOLANC"), "Tipo"},
               {QStringLiteral("DSHISTLANC"), "Histórico"},
               {QStringLiteral("VRMOVIMENTO"), "Valor"},
               {QStringLiteral("IDDCMOVIMENTO"), "D/C"}});
    // The masks force capital letters, two for the entry's indicator and one for the other fields,
    // matching the upper-case values in the grids' pick lists and the comparison with "CR" in
    // sbtListaAClick.
    cdsLancParteB->FieldByName(QStringLiteral("IDINDICADOR"))->EditMask = QStringLiteral(">LL;0; ");
    cdsLancParteB->FieldByName(QStringLiteral("IDREALIZACAO"))->EditMask = QStringLiteral(">L;0; ");
    cdsContasParteB->FieldByName(QStringLiteral("IDDCSALDOINI"))->EditMask = QStringLiteral(">L;0; ");

    // The company lookup on the host's shared connection, answered by the server.
    qryEmpresa = new TADOIBQuery(this, QStringLiteral("qryEmpresa"));
    qryEmpresa->ServerMethod = QStringLiteral("getEmpresas");
    // Only the parameter names are given here; their values have to be supplied before the query
    // is opened.
    qryEmpresa->ServerParams = QStringList{QStringLiteral("P_CDEMPRESA"), QStringLiteral("P_TCDEMPRESA")};
    qryEmpresa->AddField(QStringLiteral("CDEMPRESA"), TFieldType::String, 2)->DisplayLabel = QStringLiteral("Código");
    qryEmpresa->AddField(QStringLiteral("NMEMPRESA"), TFieldType::String, 255)->DisplayLabel = QStringLiteral("Nome");

    // dtsPadrao is inherited from the base form and feeds the main grid, so the accounts become
    // the form's main record set.
    dtsPadrao->SetDataSet(cdsContasParteB);
    dtsLancParteB = new TDataSource(this, QStringLiteral("dtsLancParteB"));
    dtsLancParteB->SetDataSet(cdsLancParteB);
    dtsMovParteA = new TDataSource(this, QStringLiteral("dtsMovParteA"));
    dtsMovParteA->SetDataSet(cdsMovParteA);
    dtsEmpresa = new TDataSource(this, QStringLiteral("dtsEmpresa"));
    dtsEmpresa->SetDataSet(qryEmpresa);

    // Converted from UTF-8 because the texts carry accents.
    QStringList lines;
    for (const char* line : kMessages) {
        lines << QString::fromUtf8(line);
    }
    msgPadrao->SetLines(lines);
}

// Arranges the inherited form for this screen: the tool buttons, the header with company, year and
// tax, the accounts grid on the first page, and the account's entries on the second. It relies on
// the data sources from createDataSets.
void TfrmParteB::createLayout()
{
    SetCaption(QStringLiteral("Registro da Parte B"));
    lblCodTela->SetCaption(QStringLiteral("PARTEB"));

    netParteB = new rpc::TNetConnection(this, QStringLiteral("netParteB"));
    netParteB->ServerName = QStringLiteral("FSC41500.rdmLalurA");

    btnCopiar = new TSpeedButton(nullptr, QStringLiteral("btnCopiar"), QStringLiteral("Copiar saldos"));
    btnCopiar->SetHint(QStringLiteral("Copiar saldos do ano anterior"));
    btnCopiar->SetGlyph(QStringLiteral("⇊"));
    AddToolButton(btnCopiar);
    // Button and action are hidden in pairs, so that a command does not stay reachable through the
    // one left visible.
    sbtAjuda->SetVisible(false);
    actAjuda->SetVisible(false);
    sbtListaB->SetVisible(false);
    actListaB->SetVisible(false);
    sbtImprimir->SetVisible(false);
    actImprimir->SetVisible(false);
    // The inherited "Lista A" command serves as this screen's list; sbtListaAClick builds its
    // preview.
    sbtListaA->SetCaption(QStringLiteral("Lista Parte B"));
    actListaA->SetCaption(QStringLiteral("Lista Parte B"));
    sbtListaA->SetHint(QStringLiteral("Visualizar a Lista Parte B"));

    panEmpresa = new TPanel(headerArea(), QStringLiteral("panEmpresa"));
    panEmpresa->setFrameShape(QFrame::StyledPanel);
    // The panel's layout is turned into a row, so the controls added below stand side by side in
    // the order they are added.
    panEmpresa->Layout()->setDirection(QBoxLayout::LeftToRight);
    auto* h = static_cast<QHBoxLayout*>(panEmpresa->Layout());
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(6);
    layoutOf(headerArea())->addWidget(panEmpresa);

    lblEmpresa = boldLabel(panEmpresa, "lblEmpresa", "Empresa");
    medCdEmpresa = new TMaskEdit(panEmpresa, QStringLiteral("medCdEmpresa"));
    // Up to two digits, the same width as the CDEMPRESA field of the lookup.
    medCdEmpresa->SetEditMask(QStringLiteral("99;0; "));
    medCdEmpresa->SetMaxLength(2);
    medCdEmpresa->setFixedWidth(36);
    lblEmpresa->SetFocusControl(medCdEmpresa);
    btpEmpresa = new TBtnPesquisa(panEmpresa, QStringLiteral("btpEmpresa"));
    btpEmpresa->setAutoRaise(false);
    btpEmpresa->setFixedSize(26, medCdEmpresa->sizeHint().height());
    btpEmpresa->SetHint(QStringLiteral("Pesquisar"));
    // The associate, the data source and FieldCodigo together tie the lookup to the code box: its
    // records come from qryEmpresa and its key is CDEMPRESA.
    btpEmpresa->SetAssociate(medCdEmpresa);
    btpEmpresa->DataSource = dtsEmpresa;
    btpEmpresa->FieldCodigo = QStringLiteral("CDEMPRESA");
    medNmEmpresa = new TMaskEdit(panEmpresa, QStringLiteral("medNmEmpresa"));
    // The name is for display only, so it is disabled and left out of the tab order;
    // sbtListaAClick prints its text as the company name.
    medNmEmpresa->setEnabled(false);
    medNmEmpresa->SetTabStop(false);
    medNmEmpresa->setMinimumWidth(280);
    lblAno = boldLabel(panEmpresa, "lblAno", "Ano");
    medAno = new TMaskEdit(panEmpresa, QStringLiteral("medAno"));
    medAno->SetEditMask(QStringLiteral("9999;0; "));
    medAno->setFixedWidth(54);
    lblAno->SetFocusControl(medAno);
    lblTributo = boldLabel(panEmpresa, "lblTributo", "Tributo");
    cboTributo = new TComboBox(panEmpresa, QStringLiteral("cboTributo"));
    // A fixed list without free typing, so the tax can only be one of the two items.
    cboTributo->SetStyle(TComboBox::csDropDownList);
    cboTributo->SetItems({QStringLiteral("IRPJ"), QStringLiteral("CSLL")});
    cboTributo->setFixedWidth(80);
    lblTributo->SetFocusControl(cboTributo);
    h->addWidget(lblEmpresa);
    h->addWidget(medCdEmpresa);
    h->addWidget(btpEmpresa);
    // The name box has the only stretch factor above zero and takes the width left over when the
    // window grows.
    h->addWidget(medNmEmpresa, 1);
    h->addSpacing(22);
    h->addWidget(lblAno);
    h->addWidget(medAno);
    h->addSpacing(22);
    h->addWidget(lblTributo);
    h->addWidget(cboTributo);
    h->addStretch(0);

    tshFolhaDados->SetCaption(QStringLiteral("Contas da Parte B"));
    tshFormulario->SetCaption(QStringLiteral("Lançamentos da Conta"));
    // The entries page starts disabled and must be enabled before a user can work in it.
    tshFormulario->SetEnabled(false);
    pgcPadrao->SetTabStop(false);

    setupGrid(dbgPadrao, dtsPadrao, true);
    // Drops whatever columns the inherited grid already holds, so that only those listed here
    // appear, in this order.
    dbgPadrao->ClearColumns();
    dbgPadrao->AddColumn(QStringLiteral("CDCONTCTBLB"), 104);
    dbgPadrao->AddColumn(QStringLiteral("DSCONTA"), 200);
    dbgPadrao->AddColumn(QStringLiteral("DTCRIACAO"), 72);
    dbgPadrao->AddColumn(QStringLiteral("CDPADRAORFB"), 64);
    dbgPadrao->AddColumn(QStringLiteral("DTLIMITE"), 72);
    dbgPadrao->AddColumn(QStringLiteral("NRCNPJ"), 104);
    dbgPadrao->AddColumn(QStringLiteral("VRSALDOINI"), 92);
    dbgPadrao->AddColumn(QStringLiteral("IDDCSALDOINI"), 30)->SetPickList({QStringLiteral("D"), QStringLiteral("C")});
    // Skipping the first two characters turns the amount's name into that of its side: "VRPARTEA"
    // + 2 is "PARTEA", giving "IDDCPARTEA". A name added here must therefore start with VR and
    // have a matching IDDC field. These columns are read-only because they are results, unlike the
    // opening balance above.
    for (const char* f : {"VRPARTEA", "VRPARTEB", "VRSALDOFIM"}) {
        dbgPadrao->AddColumn(QString::fromLatin1(f), 92)->SetReadOnly(true);
        dbgPadrao->AddColumn(QStringLiteral("IDDC") + QString::fromLatin1(f + 2), 30)->SetReadOnly(true);
    }

    auto* page = new QVBoxLayout;
    formularioLayout()->addLayout(page);
    // Starts empty, as no account is selected while the layout is being built.
    lblConta = boldLabel(tshFormulario, "lblConta", "");
    page->addWidget(lblConta);
    auto* panLanc = new TPanel(tshFormulario, QStringLiteral("panLancParteB"));
    panLanc->SetCaption(QStringLiteral("Lançamentos da Parte B (sem Parte A)"));
    heading(panLanc);
    dbgLancParteB = new TDBGrid(panLanc, QStringLiteral("dbgLancParteB"));
    setupGrid(dbgLancParteB, dtsLancParteB, true);
    dbgLancParteB->AddColumn(QStringLiteral("DTLANCAMENT"), 72);
    dbgLancParteB->AddColumn(QStringLiteral("IDINDICADOR"), 64)
        ->SetPickList({QStringLiteral("CR"), QStringLiteral("DB"), QStringLiteral("PF"), QStringLiteral("BC")});
    dbgLancParteB->AddColumn(QStringLiteral("VRLANCAMENT"), 92);
    dbgLancParteB->AddColumn(QStringLiteral("CDCONTCTBLBCTP"), 104);
    dbgLancParteB->AddColumn(QStringLiteral("DSHISTORICO"), 300);
    dbgLancParteB->AddColumn(QStringLiteral("IDREALIZACAO"), 64)
        ->SetPickList({QStringLiteral("N"), QStringLiteral("S")});
    panLanc->Layout()->addWidget(dbgLancParteB);
    // This panel and the Part A panel below have the same stretch factor, so they share the page's
    // height equally.
    page->addWidget(panLanc, 1);
    auto* panParteA = new TPanel(tshFormulario, QStringLiteral("panMovParteA"));
    panParteA->SetCaption(QStringLiteral("Lançamentos da Parte A (Enter abre o lançamento)"));
    heading(panParteA);
    dbgMovParteA = new TDBGrid(panParteA, QStringLiteral("dbgMovParteA"));
    // Part A movements are only consulted here: the grid loses dgEditing and is also marked
    // read-only.
    setupGrid(dbgMovParteA, dtsMovParteA, false);
    dbgMovParteA->SetReadOnly(true);
    dbgMovParteA->AddColumn(QStringLiteral("DTLANCAMENT"), 72);
    dbgMovParteA->AddColumn(QStringLiteral("CDLANCAMENT"), 56);
    dbgMovParteA->AddColumn(QStringLiteral("IDTIPOLANC"), 40);
    dbgMovParteA->AddColumn(QStringLiteral("DSHISTLANC"), 330);
    dbgMovParteA->AddColumn(QStringLiteral("VRMOVIMENTO"), 92);
    dbgMovParteA->AddColumn(QStringLiteral("IDDCMOVIMENTO"), 30);
    panParteA->Layout()->addWidget(dbgMovParteA);
    page->addWidget(panParteA, 1);
}

// Entry point of the screen, called by IniProc. The first call builds the form; later ones bring
// up the same instance until it is destroyed.
void CriaParteB()
{
    Application().SetCursor(Qt::WaitCursor);
    try {
        if (!g_criado) {
            // The flag is set only after creation succeeds, so an exception leaves it false and
            // the next launch tries again.
            g_form = Application().CreateForm<TfrmParteB>();
            g_criado = true;
        }
    } catch (...) {
        // The wait cursor must be undone on this path too, or it would stay on after the exception
        // goes on to the caller.
        Application().RestoreCursor();
        throw;
    }
    // Restored before the form is shown, so the wait cursor covers only its construction.
    Application().RestoreCursor();
    Application().ShowChild(g_form);
}

// Makes the next CriaParteB build a form. It leaves g_form alone, so it belongs at load time,
// before any form exists.
void Cli_parteb_Initialization()
{
    g_criado = false;
}

// Nothing to release here; the form's destructor clears the globals itself.
void Cli_parteb_Finalization() {}
