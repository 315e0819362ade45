/*
 * Keeps a control and a TAction in step through one flag: a pull that makes the control push back,
 * or a push that makes the action emit changed, finds the flag set in sync and returns.
 */
#include "TActionLink.h"

#include "TAction.h"

namespace classlib {

TAction* TActionLink::Action() const
{
    return m_action;
}

void TActionLink::SetAction(TAction* action, Sync pull)
{
    if (m_action) {
        QObject::disconnect(m_action, nullptr, m_control, nullptr);
    }
    m_action = action;
    if (!action) {
        return;
    }
    auto onChange = [this, pull = std::move(pull)] { sync(pull); };
    QObject::connect(action, &QAction::changed, m_control, onChange);
    onChange();
}

void TActionLink::Push(const Sync& push)
{
    sync(push);
}

bool TActionLink::Execute()
{
    if (!m_action) {
        return false;
    }
    // The result tells only that a link exists; a disabled or unhandled action still gives true.
    m_action->Execute();
    return true;
}

void TActionLink::sync(const Sync& fn)
{
    if (m_syncing || !m_action) {
        return;
    }
    m_syncing = true;
    fn(m_action);
    m_syncing = false;
}

} // namespace classlib
