#pragma once

// The import dialog of the standard tables of Part A entries (M300A for IRPJ, M350A for CSLL).

#include "TfrmRotiGeral.h"

class ImportFile;
class TBtnPesquisa;

namespace classlib {
class TClientDataSet;
class TField;
class TLabel;
class TMaskEdit;
class TRadioGroup;
} // namespace classlib

class TfrmImportacao : public TfrmRotiGeral {
    Q_OBJECT
public:
    explicit TfrmImportacao(QWidget* parent = nullptr);
    ~TfrmImportacao() override;

    classlib::TLabel* lblArquivo;
    classlib::TMaskEdit* medCaminho;
    TBtnPesquisa* btpArquivo;
    classlib::TRadioGroup* rdgTipo;
    classlib::TClientDataSet* cdsM300;
    classlib::TField *cdsM300CDLANCAMENT, *cdsM300DSLANCAMENT, *cdsM300DTINICIO, *cdsM300DTFIM, *cdsM300DSFORMULA,
        *cdsM300IDTIPOLANC;

    void FormCreate(QObject* Sender) override;
    // Empties cdsM300 and fills it with the rows of the file; false at the first malformed
    // line (the rows before it stay, the bad one is not kept), with the line's number and what
    // is wrong with it in problema.
    bool CarregaLinhas(const ImportFile& arquivo, QString& problema);
    void btpArquivoClick(QObject* Sender);
    void sbtConfirmaClick(QObject* Sender) override;
};

// The dialog of the last press of the import button.
extern TfrmImportacao* frmImportacao;
