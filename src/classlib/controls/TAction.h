#pragma once

#include "Events.h"

#include <QAction>

namespace classlib {

// A command shared by a toolbar button and a menu entry: enabling, hiding or renaming the
// action changes every control linked to it, and the linked controls change the action.
class TAction : public QAction {
    Q_OBJECT
public:
    explicit TAction(QObject* parent = nullptr, const QString& name = {}, const QString& caption = {});

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool on) { setEnabled(on); }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool on) { setVisible(on); }

    TNotifyEvent OnExecute;
    // Runs OnExecute under the guard when enabled; false when disabled or unhandled.
    bool Execute();
};

} // namespace classlib
