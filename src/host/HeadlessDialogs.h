#pragma once

#include "Dialogs.h"

// The dialogs service of a run without a user (--screenshot): every dialog is written to
// stderr and answered negatively, so nothing waits for a click.
class HeadlessDialogs : public classlib::TDialogs {
public:
    classlib::TModalResult MessageDlg(const QString& text, classlib::TMsgDlgType type,
                                      classlib::TMsgDlgButtons buttons) override;
    void ShowError(const QString& text) override;
    void ShowMessage(const QString& text) override;
    QString OpenFile(const QString& title, const QString& filter) override;
    QString SaveFile(const QString& title, const QString& filter, const QString& suggested) override;
    classlib::TModalResult ShowModal(QWidget* form) override;
    bool Lookup(const classlib::TLookupRequest& request) override;

    int errorCount() const { return m_errors; }

private:
    int m_errors = 0;
};
