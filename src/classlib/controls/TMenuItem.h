#pragma once

#include "Events.h"
#include "TActionLink.h"

#include <QAction>

namespace classlib {

class TAction;

// A menu entry. Linked to a TAction it shows the action's caption and enabled/visible state
// (both ways) and a click executes the action.
class TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(QObject* parent = nullptr, const QString& name = {}, const QString& caption = {});

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool on);
    bool Visible() const { return isVisible(); }
    void SetVisible(bool on);
    TAction* Action() const;
    void SetAction(TAction* action);

    TNotifyEvent OnClick; // when not linked to an action

private:
    TActionLink m_link{this};
};

} // namespace classlib
