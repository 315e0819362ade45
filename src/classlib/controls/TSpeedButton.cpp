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
    setEnabled(on);
}

void TSpeedButton::SetVisible(bool on)
{
    setVisible(on);
    if (m_action && !m_syncing) {
        m_syncing = true;
        m_action->setVisible(on);
        m_syncing = false;
    }
}

TAction* TSpeedButton::Action() const
{
    return m_action;
}

void TSpeedButton::SetAction(TAction* action)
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
        setEnabled(m_action->isEnabled());
        setVisible(m_action->isVisible());
        if (!m_action->toolTip().isEmpty() && m_action->toolTip() != m_action->text()) {
            setToolTip(m_action->toolTip());
        }
        m_syncing = false;
    };
    connect(action, &QAction::changed, this, pull);
    if (m_caption.isEmpty() && m_glyph.isEmpty()) {
        SetCaption(action->text());
    }
    pull();
}

void TSpeedButton::Click()
{
    click();
}

void TSpeedButton::DoClick()
{
    if (m_action) {
        m_action->Execute();
        return;
    }
    if (OnClick) {
        OnClick(this);
    }
}

void TSpeedButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_action && !m_syncing) {
        m_syncing = true;
        m_action->setEnabled(!testAttribute(Qt::WA_Disabled));
        m_syncing = false;
    }
}

} // namespace classlib
