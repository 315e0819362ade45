/*
 * A tool button whose face joins a glyph and a caption, and whose click goes to the linked action
 * first and to OnClick otherwise. Changes of enabled and visible are pushed through m_link to the
 * action, while the callback given to SetAction copies the action's state to the button.
 */
#include "TSpeedButton.h"

#include "Guard.h"
#include "TAction.h"

#include <QEvent>

namespace classlib {

TSpeedButton::TSpeedButton(QWidget* parent, const QString& name, const QString& caption)
    : QToolButton(parent), m_caption(caption)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    refreshText();
    connect(this, &QToolButton::clicked, this, [this] { guard([this] { DoClick(); }); });
}

void TSpeedButton::refreshText()
{
    if (m_glyph.isEmpty()) {
        setText(m_caption);
    } else if (m_caption.isEmpty()) {
        setText(m_glyph);
    } else {
        setText(m_glyph + QLatin1Char(' ') + m_caption);
    }
}

void TSpeedButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    refreshText();
}

void TSpeedButton::SetHint(const QString& hint)
{
    setToolTip(hint);
}

void TSpeedButton::SetGlyph(const QString& glyph)
{
    m_glyph = glyph;
    refreshText();
}

void TSpeedButton::SetEnabled(bool on)
{
    // The action is not told here: changeEvent passes the change on, and so also covers a direct
    // setEnabled.
    setEnabled(on);
}

void TSpeedButton::SetVisible(bool on)
{
    setVisible(on);
    m_link.Push([on](TAction* action) { action->setVisible(on); });
}

TAction* TSpeedButton::Action() const
{
    return m_link.Action();
}

void TSpeedButton::SetAction(TAction* action)
{
    // The action's text is taken once, and only when the button shows nothing yet; a button with
    // just a glyph keeps it alone.
    if (action && m_caption.isEmpty() && m_glyph.isEmpty()) {
        SetCaption(action->text());
    }
    m_link.SetAction(action, [this](TAction* linked) {
        setEnabled(linked->isEnabled());
        setVisible(linked->isVisible());
        // A QAction without a tool tip of its own reports one made from its text; one equal to the
        // text is skipped, so the button's hint stays.
        if (!linked->toolTip().isEmpty() && linked->toolTip() != linked->text()) {
            setToolTip(linked->toolTip());
        }
    });
}

void TSpeedButton::Click()
{
    click();
}

void TSpeedButton::DoClick()
{
    // True means the link dealt with the click, so OnClick is left out.
    if (m_link.Execute()) {
        return;
    }
    if (OnClick) {
        OnClick(this);
    }
}

void TSpeedButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        const bool enabled = !testAttribute(Qt::WA_Disabled);
        m_link.Push([enabled](TAction* action) { action->setEnabled(enabled); });
    }
}

} // namespace classlib
