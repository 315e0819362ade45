#pragma once

#include "Dialogs.h"

namespace classlib {

// Real dialogs: QMessageBox, QFileDialog, a local event loop for forms and a search list.
class QtDialogs : public TDialogs {
public:
    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowError(const QString& text) override;
    void ShowMessage(const QString& text) override;
    QString OpenFile(const QString& title, const QString& filter) override;
    QString SaveFile(const QString& title, const QString& filter, const QString& suggested) override;
    TModalResult ShowModal(QWidget* form) override;
    // A QDialog with a search box (filters as you type, any shown column containing the
    // text, case-insensitive) over the rows; Enter or a double click picks.
    bool Lookup(const TLookupRequest& request) override;
};

} // namespace classlib
