#pragma once

#include "Events.h"

#include <QString>

class QWidget;

namespace classlib {

class TForm;

// Mixin of every focusable control and container: the class library's OnEnter/OnExit,
// TabStop and TabOrder. The form (TForm) runs DoExit/DoEnter when the focus crosses the
// control's border; an exception out of DoExit keeps the focus where it was.
class TWinControl {
public:
    explicit TWinControl(QWidget* self);
    virtual ~TWinControl();
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;

    QWidget* Widget() const { return m_self; }
    static TWinControl* of(QWidget* w); // nullptr when w is not one

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool on) { m_tabStop = on; }
    // Position among the sibling controls (creation order unless set), as in the class
    // library: setting it renumbers the siblings.
    int TabOrder() const;
    void SetTabOrder(int order);

    QString Hint() const;
    void SetHint(const QString& hint);

    // Containers (panels, group boxes, pages, page controls) are never focus stops themselves.
    virtual bool IsContainer() const { return false; }

    // Called by the form. DoExit may throw to veto the move (the form hands the exception
    // to the guard). Overrides call the base to fire the event.
    virtual void DoEnter();
    virtual void DoExit();

    TForm* Form() const;   // the nearest form up the parents, nullptr when none
    bool Focused() const;  // the form's active control is this one
    bool CanFocus() const; // enabled and visible up to its window
    // Moves the focus here through the form (false when an OnExit vetoed).
    bool SetFocus();

    qint64 tabKey() const { return m_tabKey; }

private:
    QWidget* m_self;
    bool m_tabStop = true;
    qint64 m_tabKey;
};

} // namespace classlib
