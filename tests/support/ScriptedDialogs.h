#pragma once

#include "Dialogs.h"

#include <QList>
#include <functional>
#include <memory>

namespace classlib {

// The dialogs service of tests: answers from a queue of expectations, records every dialog
// shown. Constructing one installs it (setDialogs); destroying it restores the previous one.
// An unexpected dialog (queue empty, kind or text mismatch) is recorded in unexpected() and
// answered mrCancel / empty / false; the expectation at the head stays queued.
class ScriptedDialogs : public TDialogs {
public:
    enum class Kind { Message, Error, File, Modal, Lookup };
    struct Shown {
        Kind kind = Kind::Message;
        QString text;  // message text; the form's window title for Modal; emptyText for Lookup
        QString title; // file chooser / lookup title
        TMsgDlgType type = TMsgDlgType::mtInformation;
        TMsgDlgButtons buttons;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // MessageDlg (any type) and ShowMessage.
    void expectMessage(TModalResult answer, const QString& textContains = {});
    // ShowError and MessageDlg of type mtError.
    void expectError(const QString& textContains = {});
    // OpenFile and SaveFile.
    void expectFile(const QString& pathOrEmpty);
    // The form is shown (non-modal) while fn acts on it, then hidden; fn's result is returned.
    void expectModal(std::function<TModalResult(QWidget* form)> fn);
    // fn returns the visible row (0-based) to pick, or -1 for none.
    void expectLookup(std::function<int(TDataSource* source)> fn);

    const QList<Shown>& shown() const { return m_shown; }
    QStringList shownTexts() const;
    const QStringList& unexpected() const { return m_unexpected; }
    QStringList pending() const; // descriptions of the answers not consumed
    void clear();                // forgets expectations and records

    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowError(const QString& text) override;
    void ShowMessage(const QString& text) override;
    QString OpenFile(const QString& title, const QString& filter) override;
    QString SaveFile(const QString& title, const QString& filter, const QString& suggested) override;
    TModalResult ShowModal(QWidget* form) override;
    bool Lookup(const TLookupRequest& request) override;

private:
    struct Expectation;
    const Expectation* take(Kind kind, const Shown& shown, bool errorAsMessage);
    QList<std::shared_ptr<Expectation>> m_queue;
    std::shared_ptr<Expectation> m_current;
    QList<Shown> m_shown;
    QStringList m_unexpected;
    TDialogs* m_previous = nullptr;
};

} // namespace classlib
