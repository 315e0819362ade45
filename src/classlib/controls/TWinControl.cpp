/*
 * Gives widgets a tab order among their siblings, enter and exit events, and focus moves that go
 * through the form. The order rests on m_tabKey: new controls draw rising keys from a shared
 * counter, and setting an order renumbers the siblings from 0. A position is worked out from the
 * sorted keys when asked for, not stored.
 */
#include "TWinControl.h"

#include "TForm.h"

#include <QWidget>
#include <algorithm>
#include <atomic>

namespace classlib {

namespace {
// Starts far above the keys SetTabOrder hands out, so a control created later still sorts after
// renumbered siblings.
std::atomic<qint64> g_nextTabKey{1000000};

// Sibling controls (same parent) in tab order.
QList<TWinControl*> siblings(QWidget* self)
{
    QList<TWinControl*> out;
    QWidget* parent = self->parentWidget();
    if (!parent) {
        return out;
    }
    for (QObject* o : parent->children()) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            if (TWinControl* c = TWinControl::of(w)) {
                out << c;
            }
        }
    }
    // Keys can be equal when a renumbered control moves to another parent; the stable sort then
    // keeps the order of the parent's children.
    std::stable_sort(out.begin(), out.end(), [](TWinControl* a, TWinControl* b) { return a->tabKey() < b->tabKey(); });
    return out;
}
} // namespace

TWinControl::TWinControl(QWidget* self) : m_self(self), m_tabKey(g_nextTabKey++) {}

TWinControl::~TWinControl() = default;

TWinControl* TWinControl::of(QWidget* w)
{
    return dynamic_cast<TWinControl*>(w);
}

int TWinControl::TabOrder() const
{
    return int(siblings(m_self).indexOf(const_cast<TWinControl*>(this)));
}

void TWinControl::SetTabOrder(int order)
{
    QList<TWinControl*> list = siblings(m_self);
    list.removeAll(this);
    // With this control taken out, the list size is the last valid position: among 3 siblings, 9
    // becomes 2 and -1 becomes 0.
    order = std::clamp(order, 0, int(list.size()));
    list.insert(order, this);
    for (int i = 0; i < list.size(); ++i) {
        list[i]->m_tabKey = i;
    }
}

QString TWinControl::Hint() const
{
    return m_self->toolTip();
}

void TWinControl::SetHint(const QString& hint)
{
    m_self->setToolTip(hint);
}

void TWinControl::DoEnter()
{
    if (OnEnter) {
        OnEnter(m_self);
    }
}

void TWinControl::DoExit()
{
    if (OnExit) {
        OnExit(m_self);
    }
}

TForm* TWinControl::Form() const
{
    return TForm::formOf(m_self->parentWidget());
}

bool TWinControl::Focused() const
{
    TForm* f = Form();
    return f && f->ActiveControl() == m_self;
}

bool TWinControl::CanFocus() const
{
    // isVisibleTo asks whether the control would show along with its window, so the window need
    // not be on screen yet.
    return m_self->isEnabled() && m_self->isVisibleTo(m_self->window());
}

bool TWinControl::SetFocus()
{
    if (TForm* f = Form()) {
        return f->SetFocusedControl(m_self);
    }
    m_self->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace classlib
