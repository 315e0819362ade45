#pragma once

#include "TForm.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TMessages.h"
#include "TPanel.h"
#include "TSpeedButton.h"

class QVBoxLayout;

// The base of the modal dialogs: code label, the data area grbDadosRel, and a button panel
// with confirm, close and help. Shown through dialogs().ShowModal (scripted in tests).
class TfrmRotiGeral : public classlib::TForm {
    Q_OBJECT
public:
    using TCloseAction = classlib::TCloseAction;

    explicit TfrmRotiGeral(QWidget* parent = nullptr, const QString& name = QStringLiteral("frmRotiGeral"));
    ~TfrmRotiGeral() override;

    classlib::TLabel* lblCodTela;
    classlib::TGroupBox* grbDadosRel; // the dialog puts its controls here
    classlib::TPanel* panBotoes;
    classlib::TSpeedButton *sbtConfirma, *sbtFechar, *sbtAjuda;
    TMessages* msgPadrao;

    QVBoxLayout* dadosLayout() const { return m_dadosLayout; }

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender); // on every showing
    virtual void FormClose(QObject* Sender, TCloseAction& Action);
    virtual void sbtConfirmaClick(QObject* Sender); // base: nothing
    virtual void sbtFecharClick(QObject* Sender);   // base: ModalResult mrCancel (closes)
    virtual void sbtAjudaClick(QObject* Sender);    // base: nothing

    // ShowModal (from TForm) runs the dialog through the dialogs service.

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* m_dadosLayout = nullptr;
};
