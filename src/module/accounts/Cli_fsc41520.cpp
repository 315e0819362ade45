// The date-range dialog of the automatic linking.
#include "Cli_fsc41520.h"

#include "Cli_fsc41500.h"
#include "Routines.h"
#include "TBevel.h"
#include "TBtnPesquisa.h"
#include "TDateEditPlus.h"
#include "TGroupBox.h"
#include "THostApplication.h"
#include "TLabel.h"
#include "TMaskEdit.h"
#include "TMessages.h"
#include "TPanel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <algorithm>
#include <cmath>

using namespace classlib;

// Set by CriaLancamentos and cleared by the destructor, so it is either null or points to a living
// dialog.
TfrmLancamentos* frmLancamentos = nullptr;

namespace {

// Inner margin shared by the company panel and the entries group.
constexpr int kBoxMargin = 12;
constexpr int kCodeWidth = 40;

// Disabled rather than merely read-only: the box takes neither focus nor typing, and its text is
// set from code.
TMaskEdit* readOnlyEdit(QWidget* parent, const QString& name)
{
    auto* e = new TMaskEdit(parent, name);
    e->setEnabled(false);
    return e;
}

} // namespace

TfrmLancamentos::TfrmLancamentos(QWidget* parent) : TfrmRotiGeral(parent, QStringLiteral("frmLancamentos"))
{
    SetCaption(QStringLiteral("Lançamentos Contábeis"));
    lblCodTela->SetCaption(QStringLiteral("FSC41520"));
    // Each entry is a key and a text parted by a bar; sbtConfirmaClick asks for the texts by these
    // keys, so the two must change together.
    msgPadrao->SetLines({QStringLiteral("DATA_FIN_MAIOR|Data final deve ser maior ou menor à data inicial."),
                         QStringLiteral("DATA_INI_DEV|Data inicial deve ser informada."),
                         QStringLiteral("DATA_FIN_DEV|Data final deve ser informada.")});

    Panel1 = new TPanel(grbDadosRel, QStringLiteral("Panel1"));
    Panel1->Layout()->setDirection(QBoxLayout::LeftToRight);
    lblEmpresa = new TLabel(Panel1, QStringLiteral("lblEmpresa"), QStringLiteral("Empresa"));
    lblEmpresa->setEnabled(false);
    medCdEmpresa = readOnlyEdit(Panel1, QStringLiteral("medCdEmpresa"));
    medCdEmpresa->SetEditMask(QStringLiteral("99;0; "));
    medCdEmpresa->SetMaxLength(2);
    btpEmpresa = new TBtnPesquisa(Panel1, QStringLiteral("btpEmpresa"));
    btpEmpresa->SetHint(QStringLiteral("Pesquisar"));
    btpEmpresa->SetAssociate(medCdEmpresa);
    btpEmpresa->setEnabled(false);
    medNmEmpresa = readOnlyEdit(Panel1, QStringLiteral("medNmEmpresa"));
    medNmEmpresa->SetTabStop(false);
    // The order of this list is the order from left to right in the panel.
    for (QWidget* w : {static_cast<QWidget*>(lblEmpresa), static_cast<QWidget*>(medCdEmpresa),
                       static_cast<QWidget*>(btpEmpresa), static_cast<QWidget*>(medNmEmpresa)}) {
        Panel1->Layout()->addWidget(w);
    }
    Panel1->Layout()->setSpacing(8);
    Panel1->Layout()->setContentsMargins(kBoxMargin, 6, kBoxMargin, 6);
    // The company name takes the width left over when the dialog grows, while the code box and the
    // button keep their fixed size.
    Panel1->Layout()->setStretchFactor(medNmEmpresa, 1);
    medCdEmpresa->setFixedWidth(kCodeWidth);
    btpEmpresa->setAutoRaise(false);
    btpEmpresa->setFixedSize(26, medCdEmpresa->sizeHint().height());
    dadosLayout()->addWidget(Panel1);

    rgbLancamentos = new TGroupBox(grbDadosRel, QStringLiteral("rgbLancamentos"));
    rgbLancamentos->SetCaption(QStringLiteral("Lançamentos Contábeis"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(kBoxMargin - 9, 4, kBoxMargin - 9, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    Label1 = new TLabel(rgbLancamentos, QStringLiteral("Label1"), QStringLiteral("Conta Contábil"));
    Label1->setEnabled(false);
    medConta = readOnlyEdit(rgbLancamentos, QStringLiteral("medConta"));
    medNomeConta = readOnlyEdit(rgbLancamentos, QStringLiteral("medNomeConta"));
    auto* bevel = new TBevel(rgbLancamentos, QStringLiteral("Bevel1"));
    Label2 = new TLabel(rgbLancamentos, QStringLiteral("Label2"), QStringLiteral("Data Inicial"));
    depDataIni = new TDateEditPlus(rgbLancamentos, QStringLiteral("depDataIni"));
    Label3 = new TLabel(rgbLancamentos, QStringLiteral("Label3"), QStringLiteral("Data Final"));
    depDataFin = new TDateEditPlus(rgbLancamentos, QStringLiteral("depDataFin"));
    // One label column for the whole dialog, so the boxes line up under each other.
    const int labelWidth =
        std::max({lblEmpresa->sizeHint().width(), Label1->sizeHint().width(), Label2->sizeHint().width()}) + 6;
    // Label3 is left out because it stands in the third grid column, between the two date boxes.
    for (QWidget* l :
         {static_cast<QWidget*>(lblEmpresa), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2)}) {
        l->setFixedWidth(labelWidth);
    }
    medConta->setFixedWidth(130);
    depDataIni->setFixedWidth(150);
    depDataFin->setFixedWidth(150);
    // A Qt widget passes its font on to its children. Making the group bold for its caption would
    // make the labels and boxes bold too, so each direct child is set back. This has to come after
    // the children are created; one added later would inherit the bold font.
    QFont bold = rgbLancamentos->font();
    bold.setBold(true);
    rgbLancamentos->setFont(bold);
    for (QWidget* w : rgbLancamentos->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QFont f = w->font();
        f.setBold(false);
        w->setFont(f);
    }
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(medConta, 0, 1);
    grid->addWidget(medNomeConta, 0, 2, 1, 2);
    grid->addWidget(bevel, 1, 0, 1, 4);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(depDataIni, 2, 1);
    grid->addWidget(Label3, 2, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(depDataFin, 2, 3);
    rgbLancamentos->Layout()->addLayout(grid);
    dadosLayout()->addWidget(rgbLancamentos);
    Label2->SetFocusControl(depDataIni);
    Label3->SetFocusControl(depDataFin);
}

// Clearing the global lets the next CriaLancamentos build a new dialog instead of using a
// destroyed one. The comparison leaves the global alone when another instance is the one
// registered.
TfrmLancamentos::~TfrmLancamentos()
{
    if (frmLancamentos == this) {
        frmLancamentos = nullptr;
    }
}

// Fills the fields once at creation as well, after the base class has done its own part.
void TfrmLancamentos::FormCreate(QObject* Sender)
{
    TfrmRotiGeral::FormCreate(Sender);
    FormShow(Sender);
}

// Zeroing the range drops an earlier confirmation, so a cancelled dialog is not read as confirmed.
// The date boxes themselves are not cleared here. Without the adjustment form the company and
// account boxes keep their text.
void TfrmLancamentos::FormShow(QObject*)
{
    dtDataIni = 0;
    dtDataFin = 0;
    if (frmLalurA) {
        medCdEmpresa->SetText(frmLalurA->medCdEmpresa->text().trimmed());
        medNmEmpresa->SetText(frmLalurA->medNmEmpresa->text().trimmed());
        medConta->SetText(frmLalurA->cdsContasLancParteACDCONTCTBL->AsString());
        medNomeConta->SetText(frmLalurA->cdsContasLancParteANMCONTCTBL->AsString());
    }
}

// Hiding keeps the object alive, so the caller can still read dtDataIni and dtDataFin once the
// dialog has closed.
void TfrmLancamentos::FormClose(QObject*, TCloseAction& Action)
{
    Action = TCloseAction::caHide;
}

// Checks run from the start date to the end date and then compare the two, each putting the focus
// on the box to correct before the error is shown. No return follows MensErro, so the method
// counts on that call to end the confirmation. The range is stored only after all checks.
void TfrmLancamentos::sbtConfirmaClick(QObject*)
{
    if (EmptyString(depDataIni->Text())) {
        depDataIni->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("DATA_INI_DEV")), true);
    }
    try {
        depDataIni->CheckValidDate();
    } catch (...) {
        // The focus moves first and the same exception then goes on to the caller, which keeps the
        // original message.
        depDataIni->SetFocus();
        throw;
    }
    if (EmptyString(depDataFin->Text())) {
        depDataFin->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("DATA_FIN_DEV")), true);
    }
    try {
        depDataFin->CheckValidDate();
    } catch (...) {
        depDataFin->SetFocus();
        throw;
    }
    // Equal dates pass, so a range of a single day is allowed.
    if (depDataIni->GetDate() > depDataFin->GetDate()) {
        depDataFin->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("DATA_FIN_MAIOR")), true);
    }
    // Cuts off the time of day, which is the fraction of the day count: 45000.75 becomes 45000.
    dtDataIni = std::trunc(depDataIni->GetDate());
    dtDataFin = std::trunc(depDataFin->GetDate());
    SetModalResult(mrOk);
    // Setting the modal result may already have hidden the dialog; Close is called only if it is
    // still showing.
    if (isVisible()) {
        Close();
    }
}

// A kept dialog is shown again with whatever its date boxes still hold.
int CriaLancamentos()
{
    if (!frmLancamentos) {
        frmLancamentos = Application().CreateForm<TfrmLancamentos>(nullptr);
    }
    return frmLancamentos->ShowModal();
}
