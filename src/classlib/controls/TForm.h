#pragma once

#include "Dialogs.h"
#include "Events.h"

#include <QPointer>

class QKeyEvent;
#include <QWidget>
#include <functional>

namespace classlib {

// A form with the class library's focus rules. Moving the focus from control A to B runs
// OnExit of A and of every container being left (innermost first), then OnEnter of the
// containers being entered (outermost first), then OnEnter of B. An exception in any exit
// handler keeps the focus on A (the exception goes to the guard). The veto happens before
// the move for Tab/Backtab (focusNextPrevChild), mouse presses (an application event filter)
// and SetFocusedControl; setFocus() calls by others are caught afterwards (focusChanged)
// and the focus is put back on a veto.
// Hiding or disabling the focused control (or a container holding it) runs the exits of
// what is left and rests the focus on the nearest container still shown and enabled, with
// no active control; no other control is entered. A page changed by the program while the
// focus is on it moves the focus to the new page (TPageControl).
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr, const QString& name = {});
    ~TForm() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    QWidget* ActiveControl() const { return m_active; }
    // false when an OnExit vetoed (or the control cannot take the focus).
    bool SetFocusedControl(QWidget* control);
    bool SetActiveControl(QWidget* control) { return SetFocusedControl(control); }
    // Tab order of the focus stops: creation order (or TabOrder) among siblings, depth first;
    // controls with TabStop false, disabled or hidden, and containers, are skipped.
    QList<QWidget*> TabOrderList() const;
    bool SelectNext(bool forward = true); // what Tab/Backtab do
    // Rests the focus on a container, with no active control: the exits of what is left run
    // (false on a veto), the containers entered fire OnEnter.
    bool FocusContainer(QWidget* container);
    // Where the focus rests: the active control, or the container holding it when none.
    QWidget* FocusHolder() const;
    // Runs fn with Qt's own focus moves ignored (the caller puts the focus right after).
    void WithoutFocusTracking(const std::function<void()>& fn);

    // OnCreate fires once: call DoCreate at the end of the derived constructor (it fires
    // before the first show otherwise).
    void DoCreate();
    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose; // default action caHide
    void Close();

    // Modal use: ShowModal runs through dialogs(); setting a ModalResult other than mrNone
    // on a modal form closes it.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result);
    bool IsModal() const { return m_modal; }
    void setModal(bool modal) { m_modal = modal; } // used by the dialogs service

    static TForm* formOf(const QWidget* w); // nearest form up the parents (w included)
    // The control that owns the focus widget w (a grid for its cell editor).
    QWidget* controlFor(QWidget* w) const;

Q_SIGNALS:
    void closed();

protected:
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool moveFocus(QWidget* target, bool alreadyMoved, bool runExits);
    void onFocusChanged(QWidget* old, QWidget* now);
    bool canHold(const QWidget* w) const;
    bool pageKey(QObject* watched, QKeyEvent* event);
    void releaseFocus();

    QPointer<QWidget> m_active;
    QPointer<QWidget> m_holder; // the container holding the focus while m_active is null
    int m_untracked = 0;
    bool m_tabKey = false; // a Tab or Backtab key is down
    QPointer<QWidget> m_redirect;
    QPointer<QWidget> m_vetoedPress;
    TModalResult m_modalResult = mrNone;
    bool m_modal = false;
    bool m_created = false;
    bool m_moving = false;
};

} // namespace classlib
