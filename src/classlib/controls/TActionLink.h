#pragma once

#include <QPointer>
#include <functional>

namespace classlib {

class TAction;

// The link of a control to a TAction, shared by the button and the menu entry: the
// action's state is pulled into the control on every change of the action, the control's
// changes are pushed back, and neither direction echoes the other.
class TActionLink {
public:
    using Sync = std::function<void(TAction* action)>;

    explicit TActionLink(QObject* control) : m_control(control) {}
    TActionLink(const TActionLink&) = delete;
    TActionLink& operator=(const TActionLink&) = delete;

    TAction* Action() const;
    // Links to the action (nullptr unlinks) and pulls its state now and on each change.
    void SetAction(TAction* action, Sync pull);
    // Writes the control's state into the action (nothing when unlinked or pulling).
    void Push(const Sync& push);
    // Executes the linked action; false when there is none.
    bool Execute();

private:
    void sync(const Sync& fn);
    QObject* m_control;
    QPointer<TAction> m_action;
    bool m_syncing = false;
};

} // namespace classlib
