/*
 * Builds a captioned box that owns a vertical layout for its children.
 */
#include "TGroupBox.h"

#include <QBoxLayout>

namespace classlib {

TGroupBox::TGroupBox(QWidget* parent, const QString& name) : QGroupBox(parent), TWinControl(this)
{
    setObjectName(name);
    m_body = new QVBoxLayout(this);
}

} // namespace classlib
