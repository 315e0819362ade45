#include "TAction.h"

#include "Guard.h"

namespace classlib {

TAction::TAction(QObject* parent, const QString& name, const QString& caption) : QAction(caption, parent)
{
    setObjectName(name);
    // A menu entry showing this action triggers it.
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

bool TAction::Execute()
{
    if (!isEnabled() || !OnExecute) {
        return false;
    }
    guard([this] { OnExecute(this); });
    return true;
}

} // namespace classlib
