/*
 * Sets up a named label and reads or changes its bold style.
 */
#include "TLabel.h"

namespace classlib {

TLabel::TLabel(QWidget* parent, const QString& name, const QString& caption) : QLabel(caption, parent)
{
    setObjectName(name);
}

bool TLabel::Bold() const
{
    return font().bold();
}

void TLabel::SetBold(bool bold)
{
    // Works on a copy, so family and size stay.
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

} // namespace classlib
