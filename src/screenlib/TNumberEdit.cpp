/*
 * Shows a number as formatted text while m_value keeps it unrounded: after SetNumber(2.346) the
 * text has two decimals, but Number still returns 2.346. SetNumber sets both, which keeps them
 * together.
 */
#include "TNumberEdit.h"

#include "ClientDataSet.h"

TNumberEdit::TNumberEdit(QWidget* parent, const QString& name) : classlib::TMaskEdit(parent, name)
{
    SetReadOnly(true);
    SetBorder(false);
    SetTabStop(false);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A display on the panel it sits on, not an input box.
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-999.999.999,99")) + 12);
    SetNumber(0);
}

void TNumberEdit::SetNumber(double v)
{
    m_value = v;
    SetText(classlib::FormatFloat(QStringLiteral("#,##0.00"), v));
}
