#include "TPageControl.h"

#include "Guard.h"
#include "TForm.h"
#include "TTabSheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

namespace classlib {

TPageControl::TPageControl(QWidget* parent, const QString& name) : QTabWidget(parent), TWinControl(this)
{
    setObjectName(name);
    SetTabStop(false);
    // Clicking a tab takes the focus (running the exits); Tab never lands on it.
    tabBar()->setFocusPolicy(Qt::ClickFocus);
    setFocusPolicy(Qt::ClickFocus);
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (m_programmatic) {
            return;
        }
        guard([this] {
            if (OnChange) {
                OnChange(this);
            }
        });
    });
}

TTabSheet* TPageControl::ActivePage() const
{
    return qobject_cast<TTabSheet*>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    SetActivePageIndex(indexOf(page));
}

void TPageControl::SetActivePageIndex(int index)
{
    m_programmatic = true;
    guard([&] { changePage(index); });
    m_programmatic = false;
}

// With the focus on the page being left, the focus goes to the page itself first (the
// exits of its controls run, and a veto keeps the page), then to the new page: Qt's own
// choice of a widget on the new page would enter a control the user never chose.
bool TPageControl::changePage(int index)
{
    if (index < 0 || index >= count() || index == currentIndex()) {
        return index == currentIndex();
    }
    TForm* form = Form();
    QWidget* old = currentWidget();
    QWidget* holder = form ? form->FocusHolder() : nullptr;
    const bool focusOnPage = old && holder && (old == holder || old->isAncestorOf(holder));
    if (!focusOnPage) {
        setCurrentIndex(index);
        return true;
    }
    if (!form->FocusContainer(old)) {
        return false;
    }
    // Qt would move the focus to a widget of the new page: park it on the tabs meanwhile.
    form->WithoutFocusTracking([this, index] {
        tabBar()->setFocus(Qt::OtherFocusReason);
        setCurrentIndex(index);
    });
    form->FocusContainer(currentWidget());
    return true;
}

TTabSheet* TPageControl::Pages(int index) const
{
    return qobject_cast<TTabSheet*>(widget(index));
}

void TPageControl::addSheet(TTabSheet* sheet, const QString& caption)
{
    m_programmatic = true;
    addTab(sheet, caption);
    m_programmatic = false;
}

// OnChanging's answer; a handler that throws refuses the change.
bool TPageControl::changingAllowed()
{
    bool allow = true;
    if (OnChanging) {
        bool threw = true;
        guard([&] {
            OnChanging(this, allow);
            threw = false;
        });
        allow = allow && !threw;
    }
    return allow;
}

bool TPageControl::SelectTab(int index)
{
    if (index < 0 || index >= count() || !tabBar()->isTabEnabled(index) || !isEnabled()) {
        return false;
    }
    if (index == currentIndex()) {
        return true;
    }
    if (TForm* form = Form()) {
        if (!form->SetFocusedControl(tabBar())) {
            return false;
        }
    }
    if (!changingAllowed()) {
        return false;
    }
    setCurrentIndex(index);
    return true;
}

bool TPageControl::SelectNextPage(bool forward)
{
    const int n = count();
    int target = -1;
    for (int step = 1; step < n && target < 0; ++step) {
        const int i = ((currentIndex() + (forward ? step : -step)) % n + n) % n;
        if (tabBar()->isTabEnabled(i) && isTabVisible(i)) {
            target = i;
        }
    }
    if (target < 0 || !isEnabled()) {
        return false;
    }
    if (!changingAllowed()) {
        return false;
    }
    bool changed = false;
    m_programmatic = true;
    guard([&] { changed = changePage(target); });
    m_programmatic = false;
    if (changed && OnChange) {
        guard([this] { OnChange(this); });
    }
    return changed;
}

void TPageControl::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int k = event->key();
    if (ctrl && (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_PageUp || k == Qt::Key_PageDown)) {
        event->accept();
        const bool back = k == Qt::Key_Backtab || k == Qt::Key_PageUp || (event->modifiers() & Qt::ShiftModifier);
        SelectNextPage(!back);
        return;
    }
    QTabWidget::keyPressEvent(event);
}

bool TPageControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress && OnChanging) {
        auto* me = static_cast<QMouseEvent*>(event);
        const int idx = tabBar()->tabAt(me->position().toPoint());
        if (idx >= 0 && idx != currentIndex() && tabBar()->isTabEnabled(idx)) {
            bool allow = true;
            bool threw = true;
            guard([&] {
                OnChanging(this, allow);
                threw = false;
            });
            if (threw || !allow) {
                return true;
            }
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

} // namespace classlib
