#include "TMenuItem.h"

#include "Guard.h"
#include "TAction.h"

namespace classlib {

TMenuItem::TMenuItem(QObject* parent, const QString& name, const QString& caption) : QAction(caption, parent)
{
    setObjectName(name);
    connect(this, &QAction::triggered, this, [this] {
        if (m_action) {
            m_action->Execute();
            return;
        }
        guard([this] {
            if (OnClick) {
                OnClick(this);
            }
        });
    });
    connect(this, &QAction::changed, this, [this] {
        if (m_syncing || !m_action) {
            return;
        }
        m_syncing = true;
        m_action->setEnabled(isEnabled());
        m_action->setVisible(isVisible());
        m_syncing = false;
    });
}

void TMenuItem::SetEnabled(bool on)
{
    setEnabled(on);
}

void TMenuItem::SetVisible(bool on)
{
    setVisible(on);
}

TAction* TMenuItem::Action() const
{
    return m_action;
}

void TMenuItem::SetAction(TAction* action)
{
    if (m_action) {
        disconnect(m_action, nullptr, this, nullptr);
    }
    m_action = action;
    if (!action) {
        return;
    }
    auto pull = [this] {
        if (m_syncing || !m_action) {
            return;
        }
        m_syncing = true;
        setText(m_action->text());
        setEnabled(m_action->isEnabled());
        setVisible(m_action->isVisible());
        m_syncing = false;
    };
    connect(action, &QAction::changed, this, pull);
    pull();
}

} // namespace classlib
