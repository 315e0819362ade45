/*
 * Builds a framed box with two stacked parts, a bold centred heading and a body layout for the
 * children.
 */
#include "TPanel.h"

#include <QBoxLayout>
#include <QLabel>

namespace classlib {

TPanel::TPanel(QWidget* parent, const QString& name) : QFrame(parent), TWinControl(this)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    m_heading = new QLabel(this);
    m_heading->setObjectName(name.isEmpty() ? QString() : name + QStringLiteral("Caption"));
    m_heading->setAlignment(Qt::AlignCenter);
    QFont f = m_heading->font();
    f.setBold(true);
    m_heading->setFont(f);
    m_heading->hide();
    outer->addWidget(m_heading);
    m_body = new QVBoxLayout();
    m_body->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the body the height that the heading does not need.
    outer->addLayout(m_body, 1);
}

QString TPanel::Caption() const
{
    return m_heading->text();
}

void TPanel::SetCaption(const QString& caption)
{
    m_heading->setText(caption);
    // A hidden label takes no room in the layout, so without a caption the body moves up to the
    // top.
    m_heading->setVisible(!caption.isEmpty());
}

} // namespace classlib
