#pragma once

#include "Events.h"
#include "TActionLink.h"

#include <QToolButton>

namespace classlib {

class TAction;

// A toolbar button; it never takes the focus (clicking it leaves the focus where it is).
// Linked to a TAction it shares the action's enabled, visible, caption and hint, both ways,
// and a click executes the action instead of OnClick.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);
    // Glyph text: a short symbol shown as the button's picture ("+", "✓", ...).
    QString Glyph() const { return m_glyph; }
    void SetGlyph(const QString& glyph);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool on);
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool on);
    TAction* Action() const;
    void SetAction(TAction* action);

    // Runs the click as the user's would (nothing when disabled).
    void Click();

    TNotifyEvent OnClick;

protected:
    // What a click does: the action's Execute, else OnClick (under the guard).
    virtual void DoClick();
    void changeEvent(QEvent* event) override;

private:
    void refreshText();
    TActionLink m_link{this};
    QString m_caption;
    QString m_glyph;
};

} // namespace classlib
