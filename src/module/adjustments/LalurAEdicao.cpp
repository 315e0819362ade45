// Editing an adjustment in the list grid and the checks before it is saved.
#include "Cli_fsc41500.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Routines.h"
#include "TADOIBQuery.h"
#include "TComboBox.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TTabSheet.h"

#include <cmath>

using classlib::TDataSetState;

namespace {

bool isOneOf(QChar c, const char* set)
{
    for (const char* p = set; *p; ++p) {
        if (c == QLatin1Char(*p)) {
            return true;
        }
    }
    return false;
}

// The code, its description and kind from the current row of the standard table.
void copiaCodigoPadrao(TfrmLalurA* f)
{
    f->cdsLancParteACDLANCAMENT->SetAsString(f->cdsTabelasCDLANCAMENT->AsString());
    f->cdsLancParteADSLANCAMENT->SetAsString(f->cdsTabelasDSLANCAMENT->AsString());
    f->cdsLancParteAIDTIPOLANC->SetAsString(f->cdsTabelasIDTIPOLANC->AsString());
}

} // namespace

void TfrmLalurA::cdsLancParteANewRecord(TClientDataSet* /*DataSet*/)
{
    if (m_reabrindo) {
        return; // a refused new row comes back with its own number and values
    }
    // The header's code as stored, whatever the mask edit kept of its leading zero.
    cdsLancParteACDEMPRESA->SetAsString(Ajusta(medCdEmpresa->Text(), 2));
    cdsLancParteADTLANCAMENT->SetAsDateTime(depFinal->GetDate());
    cdsLancParteACDLANCAMENT->FocusControl();
    cdsLancParteAVRLANCAMENT->SetAsFloat(0);
    cdsLancParteAIDTRIBUTO->SetAsString(cboTributo->ItemIndex() == 0 ? QStringLiteral("I") : QStringLiteral("C"));
    // Not a server result check: a draw that is no number abandons the new row.
    const QVariant proximo = netLalurA->call(QStringLiteral("getProximoCodigo"), {});
    bool ok = false;
    const double numero = proximo.toDouble(&ok);
    if (!ok) {
        throw classlib::Exception(
            QStringLiteral("O número do novo lançamento recebido do servidor não é um número: '%1'.")
                .arg(proximo.toString()));
    }
    cdsLancParteANRSEQLALURA->SetAsFloat(numero);
    HabilitaAbaFormulario();
}

void TfrmLalurA::cdsLancParteABeforeEdit(TClientDataSet* /*DataSet*/)
{
    stRelacaoAntiga = cdsLancParteAIDRELACAO->AsString();
    stContaParteB = cdsLancParteACDCONTCTBLB->AsString();
}

void TfrmLalurA::dbgPadraoEditButtonClick(QObject* /*Sender*/)
{
    if (selectedFieldName(dbgPadrao) != QLatin1String("CDLANCAMENT")) {
        return;
    }
    QString tributo = cdsLancParteAIDTRIBUTO->AsString();
    // No current row yet: the tax chosen in the header decides which table is missing.
    if (tributo.isEmpty()) {
        tributo = cboTributo->ItemIndex() == 0 ? QStringLiteral("I") : QStringLiteral("C");
    }
    const QString hint = tributo == QLatin1String("I") ? QStringLiteral("LANC_NIMP_I") : QStringLiteral("LANC_NIMP_C");
    const QString texto = msgPadrao->Msg(QStringLiteral("LANC_PADRO")) + QLatin1Char('|') + msgPadrao->Msg(hint);
    if (!Pesquisar(dtsTabelas, texto, false, true)) {
        return;
    }
    if (cdsLancParteA->State() == TDataSetState::Browse) {
        cdsLancParteA->Edit();
    }
    copiaCodigoPadrao(this);
}

void TfrmLalurA::dbgPadraoColExit(QObject* /*Sender*/)
{
    const TDataSetState state = cdsLancParteA->State();
    if (state == TDataSetState::Browse || state == TDataSetState::Inactive) {
        return;
    }
    const QString campo = selectedFieldName(dbgPadrao);
    if (campo == QLatin1String("CDLANCAMENT")) {
        const QString codigo = cdsLancParteACDLANCAMENT->AsString();
        if (EmptyString(codigo)) {
            return;
        }
        if (cdsTabelas->Locate(QStringLiteral("CDLANCAMENT"), codigo, {classlib::TLocateOption::CaseInsensitive})) {
            cdsLancParteA->Edit();
            copiaCodigoPadrao(this);
        } else {
            cdsLancParteACDLANCAMENT->FocusControl();
            MensErro(msgPadrao->Msg(QStringLiteral("COD_NCAD")), true);
        }
    } else if (campo == QLatin1String("IDRELACAO")) {
        HabilitaAbaFormulario();
        if (cdsLancParteA->State() == TDataSetState::Edit && cdsLancParteAIDRELACAO->AsString() != stRelacaoAntiga
            && stRelacaoAntiga == QLatin1String("4")) {
            cdsLancParteAVRLANCAMENT->SetAsFloat(0);
            if (pgcPadrao->ActivePage() == tshFolhaDados) {
                classlib::dialogs().MessageDlg(msgPadrao->Msg(QStringLiteral("VALOR_DEV")),
                                               classlib::TMsgDlgType::mtInformation, classlib::mbOK);
            }
        }
    }
}

void TfrmLalurA::dbgPadraoKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (!editing(cdsLancParteA)) {
        return;
    }
    if (selectedFieldName(dbgPadrao) != QLatin1String("IDRELACAO")) {
        return;
    }
    if (isOneOf(Key, "1234")) {
        cdsLancParteAIDRELACAO->SetAsString(QString(Key));
    } else if (isOneOf(Key, "056789")) {
        Key = QChar();
    }
}

void TfrmLalurA::cdsLancParteAIDRELACAOChange(TField* /*Sender*/)
{
    if (cdsLancParteA->State() == TDataSetState::Edit && cdsLancParteAIDRELACAO->AsString() != stRelacaoAntiga
        && stRelacaoAntiga == QLatin1String("4")) {
        cdsLancParteAVRLANCAMENT->SetAsFloat(0);
    }
}

void TfrmLalurA::cdsLancParteADTLANCAMENTSetText(TField* Sender, const QString& Text)
{
    // The grid's cell editor holds the whole typed date; outside the grid the text given is it.
    const bool noGrid = !(dbgPadrao->EditorMode() && selectedFieldName(dbgPadrao) == QLatin1String("DTLANCAMENT"));
    DateSetText(Sender, noGrid ? Text : GridText(dbgPadrao, QStringLiteral("DTLANCAMENT"), false));
}

void TfrmLalurA::cdsLancParteAIDTIPOLANCGetText(TField* Sender, QString& Text, bool /*DisplayText*/)
{
    const QString letra = Sender->AsString();
    const QString texto = letra.isEmpty() ? QString() : msgPadrao->Msg(letra);
    Text = texto.isEmpty() ? letra : texto;
}

void TfrmLalurA::cdsTabelasIDTIPOLANCGetText(TField* Sender, QString& Text, bool DisplayText)
{
    cdsLancParteAIDTIPOLANCGetText(Sender, Text, DisplayText);
}

void TfrmLalurA::cdsLancParteAIDRELACAOGetText(TField* Sender, QString& Text, bool /*DisplayText*/)
{
    const QString tipo = Sender->AsString();
    Text = tipo.isEmpty() ? QString() : msgPadrao->Msg(QStringLiteral("REL_") + tipo);
}

void TfrmLalurA::cdsLancParteAVRLANCAMENTGetText(TField* Sender, QString& Text, bool /*DisplayText*/)
{
    Text =
        Sender->IsNull() ? QString() : classlib::FormatFloat(QStringLiteral("#,##0.00"), std::fabs(Sender->AsFloat()));
}

void TfrmLalurA::cdsLancParteABeforePost(TClientDataSet* /*DataSet*/)
{
    auto refuse = [this](TField* field, const char* key) { ::refuse(this, field, key); };
    auto onListPage = [this] {
        if (pgcPadrao->ActivePage() != tshFolhaDados) {
            pgcPadrao->SetActivePage(tshFolhaDados);
        }
    };
    auto onDetailPage = [this] {
        pgcPadrao->SetActivePage(tshFormulario);
        pgcPadraoChange(pgcPadrao);
    };

    lalurAUnit.excluiContasAposGravar = false;
    // 1, 2: the date, within the period of the last load (both bounds included).
    if (EmptyString(cdsLancParteADTLANCAMENT->AsString())) {
        refuse(cdsLancParteADTLANCAMENT, "DATA_DEV");
    }
    const double dia = std::floor(cdsLancParteADTLANCAMENT->AsDateTime());
    if (dia < std::floor(dtInicial) || dia > std::floor(dtFinal)) {
        refuse(cdsLancParteADTLANCAMENT, "DTFORA_INTER");
    }
    // 3 to 5: the list page's own fields.
    if (EmptyString(cdsLancParteACDLANCAMENT->AsString())) {
        onListPage();
        refuse(cdsLancParteACDLANCAMENT, "CODLANC_DEV");
    }
    // Whatever path posts the row (leaving the code column, moving to another row, the
    // confirm command), a code typed is saved only when the standard table has it, in the
    // table's spelling. A code saved before stays, even once the table no longer has it.
    const bool codigoDigitado =
        cdsLancParteA->State() == TDataSetState::Insert
        || !cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), cdsLancParteANRSEQLALURA->Value())
        || cdsLancParteAEspelhoCDLANCAMENT->AsString() != cdsLancParteACDLANCAMENT->AsString();
    if (codigoDigitado) {
        if (!cdsTabelas->Locate(QStringLiteral("CDLANCAMENT"), cdsLancParteACDLANCAMENT->AsString(),
                                {classlib::TLocateOption::CaseInsensitive})) {
            onListPage();
            refuse(cdsLancParteACDLANCAMENT, "COD_NCAD");
        }
        copiaCodigoPadrao(this);
    }
    if (EmptyString(cdsLancParteAIDRELACAO->AsString())) {
        onListPage();
        refuse(cdsLancParteAIDRELACAO, "RELAC_DEV");
    }
    if (EmptyString(cdsLancParteADSHISTLANC->AsString())) {
        onListPage();
        refuse(cdsLancParteADSHISTLANC, "DESCHIST_DEV");
    }
    // 6: the kind says whether it adds or excludes; the amount is kept without sign.
    cdsLancParteAVRLANCAMENT->SetAsFloat(std::fabs(cdsLancParteAVRLANCAMENT->AsFloat()));
    // 7: a new row must not repeat a saved one.
    if (cdsLancParteA->State() == TDataSetState::Insert
        && cdsLancParteAEspelho->Locate(QStringLiteral("CDEMPRESA;CDLANCAMENT;DTLANCAMENT"),
                                        QVariantList{cdsLancParteACDEMPRESA->Value(), cdsLancParteACDLANCAMENT->Value(),
                                                     cdsLancParteADTLANCAMENT->Value()},
                                        {classlib::TLocateOption::CaseInsensitive})) {
        refuse(cdsLancParteACDLANCAMENT, "LANC_JA");
    }
    // 8
    HabilitaAbaFormulario();
    const QString tipo = cdsLancParteAIDRELACAO->AsString();
    // 9 to 12: the Part B account of types 1 and 3.
    if (feedsParteB(tipo)) {
        QString conta = cdsLancParteACDCONTCTBLB->AsString();
        if (EmptyString(conta)) {
            onDetailPage();
            refuse(cdsLancParteACDCONTCTBLB, "RELAC_1_3");
        }
        abreQryContCtbl(conta, QString());
        if (qryContCtbl->IsEmpty()) {
            onDetailPage();
            refuse(cdsLancParteACDCONTCTBLB, "CONTA_NCAD");
        }
        focusOnFailure(
            cdsLancParteACDCONTCTBLB, [&] { ValidEx(dtsContCtbl, 2, conta, QSet<int>{1}, QString(), true); },
            [&] { onDetailPage(); });
        medNmContCtbl->SetText(qryContCtblNMCONTCTBL->AsString());
    }
    // 13: types without account lines lose those the server still holds, but only once the
    // server accepted the save (after-post): a save refused below or by the server keeps them.
    lalurAUnit.excluiContasAposGravar = amountIsTyped(tipo);
    // 14, 15: from the list page the amount must be there (from the detail page the confirm
    // command checks it).
    if (pgcPadrao->ActivePage() == tshFolhaDados && cdsLancParteAVRLANCAMENT->AsFloat() == 0) {
        refuse(cdsLancParteAVRLANCAMENT, amountFromAccounts(tipo) ? "VALOR_INF" : "VALOR_DIF0");
    }
    // A compensation over its limit is saved only when the user confirms it; asked before the
    // former Part B account is touched, so "Não" leaves everything as it was.
    ConfirmaLimiteCompensacao();
    // 16: a changed Part B account: the former one's balance is recalculated.
    if (!EmptyString(stContaParteB) && cdsLancParteACDCONTCTBLB->AsString() != stContaParteB && feedsParteB(tipo)) {
        RecalculaSaldoParteB();
    }
}

void TfrmLalurA::cdsLancParteAAfterScroll(TClientDataSet* /*DataSet*/)
{
    HabilitaAbaFormulario();
    cdsContasLancParteA->SetFiltered(false);
    cdsContasLancParteA->SetFilter(
        QStringLiteral("NRSEQLALURA = ")
        + QString::number(cdsLancParteANRSEQLALURA->AsFloat(), 'f', QLocale::FloatingPointShortest));
    cdsContasLancParteA->SetFiltered(true);
}

void TfrmLalurA::dbgPadraoEnter(QObject* /*Sender*/)
{
    medNmContCtbl->SetText(QString());
    HabilitaBotoes(dtsPadrao);
}

void TfrmLalurA::dbgPadraoExit(QObject* /*Sender*/)
{
    HabilitaAbaFormulario();
}
