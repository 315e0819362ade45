#pragma once

// The date-range dialog of the automatic linking: shows the company and the account line,
// asks for a start and an end date and hands them back as whole days.

#include "TfrmRotiGeral.h"

class TBtnPesquisa;
class TDateEditPlus;

namespace classlib {
class TLabel;
class TMaskEdit;
class TPanel;
class TGroupBox;
} // namespace classlib

class TfrmLancamentos : public TfrmRotiGeral {
    Q_OBJECT
public:
    explicit TfrmLancamentos(QWidget* parent = nullptr);
    ~TfrmLancamentos() override;

    classlib::TPanel* Panel1;
    classlib::TLabel* lblEmpresa;
    classlib::TMaskEdit *medCdEmpresa, *medNmEmpresa;
    TBtnPesquisa* btpEmpresa;
    classlib::TGroupBox* rgbLancamentos;
    classlib::TLabel *Label1, *Label2, *Label3;
    classlib::TMaskEdit *medConta, *medNomeConta;
    TDateEditPlus *depDataIni, *depDataFin;

    // Confirmed range as day counts without time; 0 until a confirmation succeeds.
    double dtDataIni = 0;
    double dtDataFin = 0;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormClose(QObject* Sender, TCloseAction& Action) override;
    void sbtConfirmaClick(QObject* Sender) override;
};

// The one instance, created on first use and kept (closing only hides it).
extern TfrmLancamentos* frmLancamentos;

// Shows the dialog modally (creating it the first time); returns the modal result, which
// does not say whether dates were confirmed: read dtDataIni/dtDataFin instead.
int CriaLancamentos();
