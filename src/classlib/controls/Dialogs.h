#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

class QWidget;

namespace classlib {

class TDataSource;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
enum TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

// A modal list to pick a row of a data set from. On a pick the data set stands on that row.
struct TLookupRequest {
    QString title;
    QString emptyText; // shown instead of the list when the set has no rows
    TDataSource* dataSource = nullptr;
    QStringList columns; // field names shown, in order (empty: every visible field)
};

// The one dialogs service: every message box, modal form, lookup list and file chooser of
// the application goes through dialogs().
class TDialogs {
public:
    virtual ~TDialogs();
    virtual TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    virtual void ShowError(const QString& text) = 0;
    virtual void ShowMessage(const QString& text) = 0;                         // information, OK
    virtual QString OpenFile(const QString& title, const QString& filter) = 0; // empty: cancelled
    // A file to write, starting at suggested; empty: cancelled.
    virtual QString SaveFile(const QString& title, const QString& filter, const QString& suggested) = 0;
    virtual TModalResult ShowModal(QWidget* form) = 0; // a TForm: its ModalResult
    virtual bool Lookup(const TLookupRequest& request) = 0;
};

// The current service; QtDialogs unless setDialogs installed another.
TDialogs& dialogs();
// Not owned; nullptr restores the Qt one.
void setDialogs(TDialogs* service);
TDialogs* currentDialogs(); // the installed one, nullptr when the default is in use

} // namespace classlib

Q_DECLARE_OPERATORS_FOR_FLAGS(classlib::TMsgDlgButtons)
