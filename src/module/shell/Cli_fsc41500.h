#pragma once

// The adjustments screen. Its members are defined in the folder of their subsystem:
// shell/ (record sets, layout, header and loading, command bar, confirm/cancel/detail page,
// delete command), adjustments/ (editing, checks, saving, totals, import button),
// accounts/ (account lines, automatic linking, entries total), entries/ (Part B link and
// balance, linked entries, their saving and replication).

#include "ClientDataSet.h"
#include "LalurAUnit.h"
#include "NetConnection.h"
#include "TfrmPadrao.h"

#include <QVariant>

namespace reports {
struct RegisterData;
}

class TADOIBQuery;
class TBtnPesquisa;
class TDateEditPlus;
class TNumberEdit;

namespace classlib {
class TPanel;
class TLabel;
class TMaskEdit;
class TDBEdit;
class TComboBox;
class TSpeedButton;
class TSplitter;
class TDBGrid;
class TDBText;
} // namespace classlib

class TfrmLalurA : public TfrmPadrao {
    Q_OBJECT
public:
    explicit TfrmLalurA(QWidget* parent = nullptr);
    ~TfrmLalurA() override;

    using TClientDataSet = classlib::TClientDataSet;
    using TField = classlib::TField;
    using TDataSource = classlib::TDataSource;

    // Record sets (their fields, in order, are built in the constructor).
    TClientDataSet *cdsLancParteA, *cdsLancParteAEspelho, *cdsTabelas, *cdsContasLancParteA, *cdsContasEspelho,
        *cdsLancCont, *cdsLancContEspelho, *cdsPesquisaLancCont, *cdsReplicacao;

    TField *cdsLancParteACDEMPRESA, *cdsLancParteADTLANCAMENT, *cdsLancParteACDLANCAMENT, *cdsLancParteADSLANCAMENT,
        *cdsLancParteAIDTIPOLANC, *cdsLancParteAIDRELACAO, *cdsLancParteADSHISTLANC, *cdsLancParteAVRLANCAMENT,
        *cdsLancParteACDCONTCTBLB, *cdsLancParteAIDTRIBUTO, *cdsLancParteANRSEQLALURA;
    TField *cdsLancParteAEspelhoCDEMPRESA, *cdsLancParteAEspelhoDTLANCAMENT, *cdsLancParteAEspelhoCDLANCAMENT,
        *cdsLancParteAEspelhoDSLANCAMENT, *cdsLancParteAEspelhoIDTIPOLANC, *cdsLancParteAEspelhoIDRELACAO,
        *cdsLancParteAEspelhoDSHISTLANC, *cdsLancParteAEspelhoVRLANCAMENT, *cdsLancParteAEspelhoCDCONTCTBLB,
        *cdsLancParteAEspelhoIDTRIBUTO, *cdsLancParteAEspelhoNRSEQLALURA;
    TField *cdsTabelasCDLANCAMENT, *cdsTabelasDSLANCAMENT, *cdsTabelasDTINICIO, *cdsTabelasDTFIM, *cdsTabelasDSFORMULA,
        *cdsTabelasIDTIPOLANC, *cdsTabelasLINHA;
    TField *cdsContasLancParteACDEMPRESA, *cdsContasLancParteADTLANCAMENT, *cdsContasLancParteACDLANCAMENT,
        *cdsContasLancParteACDCONTCTBL, *cdsContasLancParteANMCONTCTBL, *cdsContasLancParteAVRCDCONTCTBL,
        *cdsContasLancParteAID, *cdsContasLancParteANRSEQLALURA, *cdsContasLancParteANRSEQCONTLALURA;
    TField *cdsContasEspelhoCDEMPRESA, *cdsContasEspelhoDTLANCAMENT, *cdsContasEspelhoCDLANCAMENT,
        *cdsContasEspelhoCDCONTCTBL, *cdsContasEspelhoNMCONTCTBL, *cdsContasEspelhoVRCDCONTCTBL, *cdsContasEspelhoID,
        *cdsContasEspelhoNRSEQCONTLALURA, *cdsContasEspelhoNRSEQLALURA;
    TField *cdsLancContCDEMPRESA, *cdsLancContCDCONTCTBL, *cdsLancContDTLANCCONT, *cdsLancContNRLANCCONT,
        *cdsLancContNRSEQLANC, *cdsLancContDSHISTLANC, *cdsLancContVRLANCAMENT, *cdsLancContID,
        *cdsLancContNRSEQCONTLALURA, *cdsLancContNRSEQLANCLALURA;
    TField *cdsLancContEspelhoCDEMPRESA, *cdsLancContEspelhoNRLANCCONT, *cdsLancContEspelhoNRSEQLANC,
        *cdsLancContEspelhoCDCONTCTBL, *cdsLancContEspelhoDSHISTLANC, *cdsLancContEspelhoVRLANCAMENT,
        *cdsLancContEspelhoID, *cdsLancContEspelhoDTLANCCONT, *cdsLancContEspelhoNRSEQCONTLALURA,
        *cdsLancContEspelhoNRSEQLANCLALURA;
    TField *cdsPesquisaLancContCDEMPRESA, *cdsPesquisaLancContNRLANCCONT, *cdsPesquisaLancContNRSEQLANC,
        *cdsPesquisaLancContDSHISTLANC, *cdsPesquisaLancContVRLANCAMENT, *cdsPesquisaLancContID;
    TField *cdsReplicacaoCDEMPRESA, *cdsReplicacaoCDCONTCTBL, *cdsReplicacaoDTLANCCONT, *cdsReplicacaoNRLANCCONT,
        *cdsReplicacaoNRSEQLANC, *cdsReplicacaoDSHISTLANC, *cdsReplicacaoVRLANCAMENT, *cdsReplicacaoID;

    // Data sources (dtsPadrao comes from the base screen, over cdsLancParteA).
    TDataSource *dtsEmpresa, *dtsTabelas, *dtsContCtbl, *dtsContasLancParteA, *dtsLancCont, *dtsPesquisaLancCont;

    // Lookup queries on the host's shared connection.
    TADOIBQuery *qryEmpresa, *qryContCtbl;
    TField *qryEmpresaCDEMPRESA, *qryEmpresaNMEMPRESA;
    TField *qryContCtblCDCONTCTBL, *qryContCtblNMCONTCTBL;

    rpc::TNetConnection* netLalurA;

    // Controls of this screen (the base screen supplies the toolbar, pages and dbgPadrao).
    classlib::TSpeedButton* btnImportar;
    classlib::TSpeedButton* btnDemonstracao;
    classlib::TPanel* panEmpresa;
    classlib::TLabel *lblEmpresa, *lblPeriodo, *lblA, *lblTributo;
    classlib::TMaskEdit *medCdEmpresa, *medNmEmpresa;
    TBtnPesquisa* btpEmpresa;
    TDateEditPlus *depInicial, *depFinal;
    classlib::TComboBox* cboTributo;
    classlib::TPanel* panTotalizador;
    classlib::TLabel *lblAdicao, *lblExclusao;
    TNumberEdit *nedAdicao, *nedExclusao;
    classlib::TPanel* panContaParteB;
    classlib::TDBEdit* dbeContaParteB;
    TBtnPesquisa* btpContCtbl;
    classlib::TMaskEdit* medNmContCtbl;
    classlib::TPanel *panRelacionamento, *panContasContabeis, *panLancamentosContas, *panTotalLancParteA;
    classlib::TSplitter* splContas;
    classlib::TDBGrid *dbgContasLancParteA, *dbgLancContas;
    classlib::TMaskEdit* medTotLancA;
    classlib::TDBText* dbtNome;

    // --- shell/: creation, header and loading (selection header)
    void FormCreate(QObject* Sender) override;
    void FormClose(QObject* Sender, TCloseAction& Action) override;
    void netLalurABeforeConnect(QObject* Sender);
    void AbreQryEmpresa(const QString& stCdEmpresa, const QString& stTodas);
    void btpEmpresaBeforePesq(QObject* Sender, bool& boContinua);
    void btpEmpresaAfterPesq(QObject* Sender);
    void medCdEmpresaChange(QObject* Sender);
    void medCdEmpresaExit(QObject* Sender);
    void panEmpresaEnter(QObject* Sender);
    void panEmpresaExit(QObject* Sender);
    void sbtVerificarClick(QObject* Sender) override;
    void getLancamentos();
    // A header value changed. Changed without the focus in the header (a lookup clicked from
    // the pages, the wheel over the tax), it empties and reloads the list as passing through
    // the header does, so the list never shows another selection than the header's.
    void selecaoAlterada();
    // Loads a selection as the user would (header filled, focus to the list) and stands on an
    // adjustment; see AbreSelecao in Cli_fsc41500.h.
    int AbreSelecao(const QString& company, const QDate& from, const QDate& to, const QString& tax, double nrSeqLalurA);

    // --- shell/: command bar and page state
    void HabilitaBotoes(TDataSource* DataSource);
    void HabilitaAbaFormulario();
    void dtsPadraoStateChange(QObject* Sender) override;
    void sbtIncluirClick(QObject* Sender) override;
    void sbtAlterarClick(QObject* Sender) override;

    // --- shell/: confirm, cancel, detail page, delete command
    void sbtConfirmarClick(QObject* Sender) override;
    void sbtCancelarClick(QObject* Sender) override;
    void pgcPadraoChange(QObject* Sender) override;
    void pgcPadraoExit(QObject* Sender);
    // The detail page of the current adjustment: its Part B account's name, its account lines
    // and their entries fresh from the server. Run when the page becomes active and when the
    // navigator moves to another adjustment while it is.
    void preparaDetalhe();
    // Closing with a row in edit asks whether to save it: Yes saves (the screen closes only
    // when nothing is left in edit), No cancels, Cancel keeps the screen and the edit. False
    // when the screen stays open.
    bool fechaEdicao();
    void sbtExcluirClick(QObject* Sender) override;

    // --- shell/: the list and print commands
    void sbtListaAClick(QObject* Sender) override;
    void sbtListaBClick(QObject* Sender) override;
    void sbtImprimirClick(QObject* Sender) override;
    // The loaded selection's register as the list shows it; with the account lines and linked
    // entries of every adjustment that has them (read from the server) when detalhe.
    reports::RegisterData DadosRelatorio(bool detalhe);

    // --- adjustments/: editing and checks
    void cdsLancParteANewRecord(TClientDataSet* DataSet);
    void cdsLancParteABeforeEdit(TClientDataSet* DataSet);
    void dbgPadraoEditButtonClick(QObject* Sender);
    void dbgPadraoColExit(QObject* Sender);
    void dbgPadraoKeyPress(QObject* Sender, QChar& Key);
    void cdsLancParteAIDRELACAOChange(TField* Sender);
    void cdsLancParteADTLANCAMENTSetText(TField* Sender, const QString& Text);
    void cdsLancParteAIDTIPOLANCGetText(TField* Sender, QString& Text, bool DisplayText);
    void cdsTabelasIDTIPOLANCGetText(TField* Sender, QString& Text, bool DisplayText);
    void cdsLancParteAIDRELACAOGetText(TField* Sender, QString& Text, bool DisplayText);
    void cdsLancParteAVRLANCAMENTGetText(TField* Sender, QString& Text, bool DisplayText);
    void cdsLancParteABeforePost(TClientDataSet* DataSet);
    void cdsLancParteAAfterScroll(TClientDataSet* DataSet);
    void dbgPadraoEnter(QObject* Sender);
    void dbgPadraoExit(QObject* Sender);
    // --- adjustments/: saving
    void cdsLancParteAAfterPost(TClientDataSet* DataSet);
    void cdsLancParteABeforeDelete(TClientDataSet* DataSet);
    void cdsLancParteAAfterDelete(TClientDataSet* DataSet);
    void cdsLancParteAAfterCancel(TClientDataSet* DataSet);
    void ExcluiLancParteA();
    // A compensation over the 30 % limit or its Part B balance: asks before it is saved; EAbort
    // when the user answers no (adjustments/LalurAGravacao.cpp).
    void ConfirmaLimiteCompensacao();
    // After the server refused a save: the row back in edit with what was typed (nothing of it
    // left in the change log), so the user can correct it or cancel. Cancelling it then shows
    // the server's rows.
    void reabreRecusado();
    // The list as the server holds it (the listed selection), standing on that adjustment.
    void recarregaLista(double nrSeqLalurA);
    // --- adjustments/: totals and import
    void CalculaAdicExcl();
    void btnImportarClick(QObject* Sender);
    // --- adjustments/: the demonstration of the real profit (LalurADemonstracao.cpp)
    void btnDemonstracaoClick(QObject* Sender);
    // Shows the window for the loaded selection's company, year and tax; a line opened in it
    // loads its period and filters the list to the adjustments it sums.
    void MostraDemonstracao();

    // --- accounts/: account lines
    void cdsContasLancParteANewRecord(TClientDataSet* DataSet);
    void dbgContasLancParteAColEnter(QObject* Sender);
    void dbgContasLancParteAColExit(QObject* Sender);
    void dbgContasLancParteAKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void dbgContasLancParteAEditButtonClick(QObject* Sender);
    void dbgContasLancParteAKeyPress(QObject* Sender, QChar& Key);
    void dbgContasLancParteAEnter(QObject* Sender);
    void cdsContasLancParteAVRCDCONTCTBLGetText(TField* Sender, QString& Text, bool DisplayText);
    void cdsContasLancParteAIDGetText(TField* Sender, QString& Text, bool DisplayText);
    void dtsContasLancParteAStateChange(QObject* Sender);
    void panContasContabeisEnter(QObject* Sender);
    void panLancamentosContasEnter(QObject* Sender);
    void panRelacionamentoExit(QObject* Sender);
    void cdsContasLancParteABeforePost(TClientDataSet* DataSet);
    // --- accounts/: account-line saving, automatic linking, entries total
    void cdsContasLancParteAAfterPost(TClientDataSet* DataSet);
    void cdsContasLancParteABeforeDelete(TClientDataSet* DataSet);
    void cdsContasLancParteAAfterDelete(TClientDataSet* DataSet);
    void cdsContasLancParteAAfterCancel(TClientDataSet* DataSet);
    void cdsContasLancParteAAfterScroll(TClientDataSet* DataSet);
    void LancamentoAutomatico(); // the offer run as the last check before a line is saved
    void AtualizaTotLancA();

    // --- entries/: Part B account link and balance
    // The host's account picture on the account fields when every analytic code of the loaded
    // company's chart fits it; none otherwise, so the company's own codes show as they are.
    void applyAccountPicture();
    void abreQryContCtbl(const QString& stCdContCtbl, const QString& stTodas);
    void btpContCtblBeforePesq(QObject* Sender, bool& boContinua);
    void btpContCtblAfterPesq(QObject* Sender);
    void dbeContaParteBEnter(QObject* Sender);
    void dbeContaParteBExit(QObject* Sender);
    void cdsLancParteACDCONTCTBLBChange(TField* Sender);
    void AtualizaParteB();
    void RecalculaSaldoParteB();
    void ApagaParteB();
    // --- entries/: linked entries, their saving and replication
    void cdsLancContNewRecord(TClientDataSet* DataSet);
    void dbgLancContasEditButtonClick(QObject* Sender);
    void dbgLancContasKeyPress(QObject* Sender, QChar& Key);
    void cdsLancContBeforePost(TClientDataSet* DataSet);
    // The current entry's posting is already linked to the current account line (the one
    // duplicate search of the linked entries).
    bool JaRelacionado();
    void cdsLancContAfterCancel(TClientDataSet* DataSet);
    void dtsLancContStateChange(QObject* Sender);
    void dbgLancContasEnter(QObject* Sender);
    void panLancamentosContasExit(QObject* Sender);
    void cdsLancContVRLANCAMENTGetText(TField* Sender, QString& Text, bool DisplayText);
    void cdsPesquisaLancContVRLANCAMENTGetText(TField* Sender, QString& Text, bool DisplayText);
    void cdsLancContAfterPost(TClientDataSet* DataSet);
    void cdsLancContBeforeDelete(TClientDataSet* DataSet);
    void cdsLancContAfterDelete(TClientDataSet* DataSet);
    void ReplicaLancCont();

    // Each subsystem binds the events of its own handlers (the constructor calls them in this
    // order, after the record sets and the layout exist).
    void createDataSets();       // shell/LalurADataSets.cpp
    void createLayout();         // shell/LalurALayout.cpp
    void bindShellEvents();      // shell/
    void bindAdjustmentEvents(); // adjustments/
    void bindParteBEvents();     // entries/ (Part B link)
    void bindAccountEvents();    // accounts/
    void bindEntryEvents();      // entries/ (linked entries)

    // The selection the list shows (company, period and tax of its load; empty while the list
    // is emptied or before the first load) and whether the header's values are the user's yet.
    QString m_selecaoListada;
    bool m_selecaoAtiva = false;
    bool m_carregando = false;
    QString selecaoDoCabecalho() const;
    // A refused row being reopened (its new-row defaults are its own values); the number of
    // the adjustment whose save the server refused, while it stays in edit.
    bool m_reabrindo = false;
    double m_recusado = 0;

    // What a walk holds back until it ends: the command bar, the totals of additions and
    // exclusions, the entries total shown (null: nothing pending).
    TDataSource* m_botoesPendentes = nullptr;
    bool m_totaisPendentes = false;
    QString m_totLancPendente;

    // The entries total in cents and the point of the mirror's row history it stands for,
    // so a save adds what changed instead of summing every entry again.
    struct TotalLancamentos {
        qint64 cents = 0;
        quint64 lineage = 0;
        quint64 version = 0;
        QString filter;
        bool valid = false;
    } m_totLanc;
};

// The unit-level state of the screen lives in LalurAUnit.h.

// The launch procedure: creates the screen once per module load and shows it.
void CriaLalurA();
// The launch procedure at a selection (company, period, tax "I" or "C") standing on the
// adjustment NRSEQLALURA: 0 when shown on it, 1 when the screen is editing a row (nothing
// changed), 2 when the selection loaded but holds no such adjustment. Load errors are shown as
// the header shows them.
int AbreSelecao(const QString& company, const QDate& from, const QDate& to, const QString& tax, double nrSeqLalurA);
// Opens the screen on the company's year and tax and shows the demonstration of the real profit.
int AbreDemonstracao(const QString& company, int year, const QString& tax);
// Unit initialization and finalization, run by the package's Initialize and Finalize.
void Cli_fsc41500_Initialization();
void Cli_fsc41500_Finalization();
