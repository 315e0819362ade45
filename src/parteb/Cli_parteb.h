#pragma once

// The Part B register's screen: the Part B accounts of a company, year and tax with their
// opening, Part A and Part B movements and closing (list page), and an account's movements
// without Part A (added, changed and deleted here) and its Part A movements (read only, each
// opening the adjustments screen on its adjustment) on the detail page. Everything computed
// (the movements' sums and the closing) comes from the server.

#include "ClientDataSet.h"
#include "NetConnection.h"
#include "TfrmPadrao.h"

class TADOIBQuery;
class TBtnPesquisa;

namespace classlib {
class TComboBox;
class TLabel;
class TMaskEdit;
class TPanel;
class TSpeedButton;
} // namespace classlib

class TfrmParteB : public TfrmPadrao {
    Q_OBJECT
public:
    explicit TfrmParteB(QWidget* parent = nullptr);
    ~TfrmParteB() override;

    using TClientDataSet = classlib::TClientDataSet;
    using TField = classlib::TField;
    using TDataSource = classlib::TDataSource;

    TClientDataSet *cdsContasParteB, *cdsLancParteB, *cdsMovParteA;
    TDataSource *dtsLancParteB, *dtsMovParteA, *dtsEmpresa;
    TADOIBQuery* qryEmpresa;
    rpc::TNetConnection* netParteB;

    classlib::TPanel* panEmpresa;
    classlib::TLabel *lblEmpresa, *lblAno, *lblTributo, *lblConta;
    classlib::TMaskEdit *medCdEmpresa, *medNmEmpresa, *medAno;
    TBtnPesquisa* btpEmpresa;
    classlib::TComboBox* cboTributo;
    classlib::TSpeedButton* btnCopiar;
    classlib::TDBGrid *dbgLancParteB, *dbgMovParteA;

    // Header and loading.
    void FormCreate(QObject* Sender) override;
    void FormClose(QObject* Sender, TCloseAction& Action) override;
    void panEmpresaEnter(QObject* Sender);
    void panEmpresaExit(QObject* Sender);
    void medCdEmpresaExit(QObject* Sender);
    void sbtVerificarClick(QObject* Sender) override;
    // Reads the selection's register from the server and stands on account (when given).
    void getParteB(const QString& account = {});

    // Command bar: the accounts on the list page, the movements on the detail page.
    void HabilitaBotoes();
    void dtsPadraoStateChange(QObject* Sender) override;
    void pgcPadraoChange(QObject* Sender) override;
    void sbtIncluirClick(QObject* Sender) override;
    void sbtAlterarClick(QObject* Sender) override;
    void sbtExcluirClick(QObject* Sender) override;
    void sbtConfirmarClick(QObject* Sender) override;
    void sbtCancelarClick(QObject* Sender) override;
    void sbtListaAClick(QObject* Sender) override; // "Lista Parte B"
    void btnCopiarClick(QObject* Sender);

    // Accounts.
    void cdsContasParteBNewRecord(TClientDataSet* DataSet);
    void cdsContasParteBBeforeEdit(TClientDataSet* DataSet);
    void cdsContasParteBBeforePost(TClientDataSet* DataSet);
    void cdsContasParteBAfterPost(TClientDataSet* DataSet);
    void cdsContasParteBBeforeDelete(TClientDataSet* DataSet);
    void cdsContasParteBAfterScroll(TClientDataSet* DataSet);

    // Movements without Part A, and the Part A movements.
    void cdsLancParteBNewRecord(TClientDataSet* DataSet);
    void cdsLancParteBBeforePost(TClientDataSet* DataSet);
    void cdsLancParteBAfterPost(TClientDataSet* DataSet);
    void cdsLancParteBBeforeDelete(TClientDataSet* DataSet);
    void dbgMovParteADblClick(QObject* Sender);
    void dbgMovParteAKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // The adjustments screen on the current Part A movement's adjustment.
    void AbreLancamentoParteA();

    QString empresa() const;
    int ano() const;
    QString tributo() const;
    // The movements of the current account, from the last load.
    void mostraMovimentos();
    bool movimentosFocado() const { return m_movimentosFocado; }

private:
    void createDataSets();
    void createLayout();
    void bindEvents();

    classlib::TDataPacket m_lancamentos; // every movement without Part A of the selection
    classlib::TDataPacket m_parteA;      // every Part A movement of the selection
    QString m_contaEditada;              // the account's code when its edit began
    bool m_movimentosFocado = false;     // the command bar acts on the movements
    bool m_carregando = false;
    bool m_carregado = false; // a selection is loaded
};

// The launch procedure: creates the screen once per module load and shows it.
void CriaParteB();
void Cli_parteb_Initialization();
void Cli_parteb_Finalization();
// The one screen instance (nullptr when none).
TfrmParteB* frmParteB();
