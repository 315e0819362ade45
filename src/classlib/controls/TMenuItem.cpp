/*
 * A menu entry that runs either a linked action or its own OnClick. Through m_link, SetAction
 * supplies the copying of caption, enabled and visible state from the action, and the changed
 * signal pushes enabled and visible state back to it.
 */
#include "TMenuItem.h"

#include "Guard.h"
#include "TAction.h"

namespace classlib {

TMenuItem::TMenuItem(QObject* parent, const QString& name, const QString& caption) : QAction(caption, parent)
{
    setObjectName(name);
    connect(this, &QAction::triggered, this, [this] {
        // OnClick is the fallback, run only when Execute reports that the link did not handle the
        // trigger.
        if (m_link.Execute()) {
            return;
        }
        guard([this] {
            if (OnClick) {
                OnClick(this);
            }
        });
    });
    connect(this, &QAction::changed, this, [this] {
        m_link.Push([this](TAction* action) {
            action->setEnabled(isEnabled());
            action->setVisible(isVisible());
        });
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
    return m_link.Action();
}

void TMenuItem::SetAction(TAction* action)
{
    m_link.SetAction(action, [this](TAction* linked) {
        // The action's shortcut is shown beside the caption (the form owns the key itself).
        const QKeySequence keys = linked->shortcut();
        // Qt menus show what follows a tab in the shortcut column, as in "Save\tCtrl+S", without
        // registering a key.
        setText(keys.isEmpty() ? linked->text()
                               : linked->text() + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText));
        setEnabled(linked->isEnabled());
        setVisible(linked->isVisible());
    });
}

} // namespace classlib
