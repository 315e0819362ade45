#include "TForm.h"

#include "Guard.h"
#include "TPageControl.h"
#include "TWinControl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace classlib {

namespace {

// The class library's controls from w up to (not including) the form, innermost first.
QList<TWinControl*> chainOf(QWidget* w, const TForm* form)
{
    QList<TWinControl*> out;
    for (QWidget* p = w; p && p != form; p = p->parentWidget()) {
        if (TWinControl* c = TWinControl::of(p)) {
            out << c;
        }
    }
    return out;
}

bool isContainer(const QWidget* w)
{
    TWinControl* c = TWinControl::of(const_cast<QWidget*>(w));
    return c && c->IsContainer();
}

struct Child {
    QWidget* w;
    qint64 key;
};

// Direct child widgets in tab order: a plain widget keeps its place after the control
// created before it.
QList<QWidget*> orderedChildren(QWidget* parent)
{
    QList<Child> list;
    qint64 last = -1;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) {
            continue;
        }
        if (TWinControl* c = TWinControl::of(w)) {
            last = c->tabKey();
        }
        list.push_back({w, last});
    }
    std::stable_sort(list.begin(), list.end(), [](const Child& a, const Child& b) { return a.key < b.key; });
    QList<QWidget*> out;
    for (const Child& c : list) {
        out << c.w;
    }
    return out;
}

void collectStops(const TForm* form, QWidget* parent, QWidget* current, QList<QWidget*>& out)
{
    for (QWidget* w : orderedChildren(parent)) {
        const bool isCurrent = w == current;
        if (!isCurrent && (!w->isVisibleTo(const_cast<TForm*>(form)) || !w->isEnabled())) {
            continue;
        }
        TWinControl* c = TWinControl::of(w);
        if (c && c->IsContainer()) {
            if (isCurrent) {
                out << w;
            }
            collectStops(form, w, current, out);
            continue;
        }
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        if (c) {
            if (isCurrent || (c->TabStop() && takesTab)) {
                out << w;
            }
            continue; // a control's inner widgets (cell editors, ...) are its own
        }
        if (isCurrent || takesTab) {
            out << w;
        } else {
            collectStops(form, w, current, out);
        }
    }
}

} // namespace

TForm::TForm(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    // A click on a part that takes no focus (a navigator button, an empty area) stops here,
    // not at a frame around the form (a child window's), which would keep the keys from it.
    setFocusPolicy(Qt::ClickFocus);
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TForm::onFocusChanged);
}

TForm::~TForm()
{
    qApp->removeEventFilter(this);
    guard([&] {
        if (OnDestroy) {
            OnDestroy(this);
        }
    });
}

TForm* TForm::formOf(const QWidget* w)
{
    for (auto* p = const_cast<QWidget*>(w); p; p = p->parentWidget()) {
        if (auto* f = qobject_cast<TForm*>(p)) {
            return f;
        }
    }
    return nullptr;
}

QWidget* TForm::controlFor(QWidget* w) const
{
    for (QWidget* p = w; p && p != this && !(p != w && p->isWindow()); p = p->parentWidget()) {
        TWinControl* c = TWinControl::of(p);
        if (c && !c->IsContainer()) {
            return p;
        }
    }
    return w;
}

QList<QWidget*> TForm::TabOrderList() const
{
    QList<QWidget*> out;
    collectStops(this, const_cast<TForm*>(this), nullptr, out);
    return out;
}

bool TForm::SelectNext(bool forward)
{
    QList<QWidget*> list;
    QWidget* current = FocusHolder(); // a container holding the focus counts as its place
    if (current && !isAncestorOf(current)) {
        current = nullptr;
    }
    collectStops(this, this, current, list);
    if (list.isEmpty()) {
        return false;
    }
    const int n = int(list.size());
    int idx = current ? int(list.indexOf(current)) : -1;
    for (int step = 0; step < n; ++step) {
        if (idx < 0) {
            idx = forward ? 0 : n - 1;
        } else {
            idx = forward ? (idx + 1) % n : (idx + n - 1) % n;
        }
        if (list[idx] != current) {
            return SetFocusedControl(list[idx]);
        }
    }
    return false;
}

bool TForm::SetFocusedControl(QWidget* control)
{
    if (!control || !isAncestorOf(control) || control->window() != window()) {
        return false;
    }
    control = controlFor(control);
    if (!control->isEnabled() || !control->isVisibleTo(window())) {
        return false;
    }
    if (m_moving) {
        // An exit handler chose where the focus goes (a failed check focusing its field).
        m_redirect = control;
        return true;
    }
    return moveFocus(control, false, true);
}

bool TForm::FocusContainer(QWidget* container)
{
    if (!container || !isAncestorOf(container) || !canHold(container)) {
        return false;
    }
    if (m_moving) {
        m_redirect = container;
        return true;
    }
    return moveFocus(container, false, true);
}

QWidget* TForm::FocusHolder() const
{
    return m_active ? m_active.data() : m_holder.data();
}

void TForm::WithoutFocusTracking(const std::function<void()>& fn)
{
    ++m_untracked;
    try {
        fn();
    } catch (...) {
        --m_untracked;
        throw;
    }
    --m_untracked;
}

bool TForm::canHold(const QWidget* w) const
{
    return w && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabledTo(this);
}

// The control (or container) holding the focus was hidden or disabled: the focus rests on
// the nearest container that can still hold it, after the exits of what it left. Nothing
// can veto this; an exit handler may still choose where the focus goes.
void TForm::releaseFocus()
{
    if (m_moving || m_untracked > 0) {
        return;
    }
    QWidget* cur = FocusHolder();
    if (!cur || !isAncestorOf(cur)) {
        return;
    }
    if (canHold(cur)) {
        QWidget* fw = QApplication::focusWidget();
        if (fw && fw != cur && isAncestorOf(fw) && !canHold(fw)) {
            WithoutFocusTracking([cur] { cur->setFocus(Qt::OtherFocusReason); });
        }
        return;
    }
    QWidget* holder = nullptr;
    for (QWidget* p = cur->parentWidget(); p && p != this; p = p->parentWidget()) {
        if (isContainer(p) && canHold(p)) {
            holder = p;
            break;
        }
    }
    const QList<TWinControl*> oldChain = chainOf(cur, this);
    const QList<TWinControl*> kept = holder ? chainOf(holder, this) : QList<TWinControl*>{};
    m_active = nullptr;
    m_holder = holder;
    m_moving = true;
    m_redirect = nullptr;
    for (TWinControl* c : oldChain) {
        if (!kept.contains(c)) {
            guard([c] { c->DoExit(); });
        }
    }
    QWidget* redirect = m_redirect;
    m_redirect = nullptr;
    m_moving = false;
    QWidget* rest = holder ? holder : this;
    WithoutFocusTracking([rest] { rest->setFocus(Qt::OtherFocusReason); });
    if (redirect && canHold(redirect)) {
        guard([&] { moveFocus(redirect, false, false); });
    }
}

bool TForm::moveFocus(QWidget* target, bool alreadyMoved, bool runExits)
{
    QWidget* old = FocusHolder();
    if (old && !isAncestorOf(old)) {
        old = nullptr;
    }
    if (old == target) {
        if (!alreadyMoved && !target->hasFocus()) {
            m_moving = true;
            target->setFocus(Qt::OtherFocusReason);
            m_moving = false;
        }
        return true;
    }
    const QList<TWinControl*> oldChain = old ? chainOf(old, this) : QList<TWinControl*>{};
    const QList<TWinControl*> newChain = chainOf(target, this);

    m_moving = true;
    m_redirect = nullptr;
    bool vetoed = false;
    if (runExits) {
        for (TWinControl* c : oldChain) {
            if (newChain.contains(c)) {
                continue;
            }
            try {
                c->DoExit();
            } catch (...) {
                HandleException();
                vetoed = true;
                break;
            }
        }
    }
    QWidget* redirect = m_redirect;
    m_redirect = nullptr;
    m_moving = false;
    if (redirect && redirect != target) {
        // The handler's own choice wins; the exits already ran.
        return moveFocus(redirect, false, false) && !vetoed;
    }
    if (vetoed) {
        if (old) {
            m_moving = true;
            old->setFocus(Qt::OtherFocusReason);
            m_moving = false;
        }
        return false;
    }

    if (isContainer(target)) {
        m_active = nullptr;
        m_holder = target;
    } else {
        m_active = target;
        m_holder = nullptr;
    }
    if (!alreadyMoved || !target->hasFocus()) {
        m_moving = true;
        target->setFocus(Qt::OtherFocusReason);
        m_moving = false;
    }
    for (auto it = newChain.crbegin(); it != newChain.crend(); ++it) {
        if (oldChain.contains(*it)) {
            continue;
        }
        guard([&] { (*it)->DoEnter(); });
        if (FocusHolder() != target) {
            break; // an enter handler moved the focus on
        }
    }
    return true;
}

void TForm::onFocusChanged(QWidget* old, QWidget* now)
{
    if (now == this && !m_moving && m_untracked == 0) {
        // Such a click leaves the focus with the control that holds it.
        QWidget* holder = FocusHolder();
        if (holder && holder != this && canHold(holder)) {
            WithoutFocusTracking([holder] { holder->setFocus(Qt::OtherFocusReason); });
        }
        return;
    }
    if (m_moving || m_untracked > 0 || !now || now == this || now->window() != window() || formOf(now) != this) {
        return;
    }
    if (qobject_cast<QMenuBar*>(now) || qobject_cast<QMenu*>(now)) {
        return; // a menu takes no focus: the control keeps it while the menu is used
    }
    QWidget* control = controlFor(now);
    if (control == FocusHolder()) {
        return;
    }
    bool moved = true;
    guard([&] { moved = moveFocus(control, true, true); });
    if (!moved) {
        // A press delivered straight to the widget gives it the focus before any filter sees
        // it; the press that follows this veto must not run the exits again.
        m_vetoedPress = control;
        QTimer::singleShot(0, this, [this] { m_vetoedPress = nullptr; });
    }
}

bool TForm::focusNextPrevChild(bool next)
{
    QWidget* fw = QApplication::focusWidget();
    if (fw && isAncestorOf(fw) && !canHold(fw)) {
        // Qt moving the focus off a widget being hidden or disabled, not a Tab.
        guard([&] { releaseFocus(); });
        return true;
    }
    if (!m_tabKey && FocusHolder()) {
        // Qt's own call (a window being activated, ...): the focus stays where it is.
        QWidget* holder = FocusHolder();
        if (!holder->hasFocus()) {
            WithoutFocusTracking([holder] { holder->setFocus(Qt::OtherFocusReason); });
        }
        return true;
    }
    guard([&] { SelectNext(next); });
    return true;
}

// Ctrl+Tab and Ctrl+Shift+Tab change the page of the page control holding the focus, taken
// before a multiple-document area (which cycles its windows with them) or a grid sees them.
bool TForm::pageKey(QObject* watched, QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        || !watched->isWidgetType()) {
        return false;
    }
    auto* w = static_cast<QWidget*>(watched);
    if (!isAncestorOf(w)) {
        return false;
    }
    for (QWidget* p = w; p && p != this; p = p->parentWidget()) {
        if (auto* pages = qobject_cast<TPageControl*>(p)) {
            const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
            pages->SelectNextPage(!back);
            return true;
        }
    }
    return false;
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide || event->type() == QEvent::EnabledChange) {
        if (m_moving || m_untracked > 0 || !watched->isWidgetType()) {
            return false;
        }
        auto* w = static_cast<QWidget*>(watched);
        QWidget* cur = FocusHolder();
        if (cur && w != this && (w == cur || w->isAncestorOf(cur)) && isAncestorOf(w)) {
            guard([&] { releaseFocus(); });
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress && pageKey(watched, static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Tells focusNextPrevChild a Tab key from Qt's other calls.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            m_tabKey = event->type() == QEvent::KeyPress;
        }
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) {
        return false;
    }
    QWidget* w = qobject_cast<QWidget*>(watched);
    if (watched->isWindowType()) {
        // Qt gives the focus to the clicked widget before its filters see a press, so the
        // veto is decided when the press reaches the window.
        if (static_cast<QWindow*>(watched) != window()->windowHandle()) {
            return false;
        }
        w = window()->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    if (!w || w->isWindow() || w->window() != window() || formOf(w) != this || m_moving) {
        return false;
    }
    // The widget Qt would give the focus to on this click.
    QWidget* taker = nullptr;
    for (QWidget* p = w; p && p != this && !p->isWindow(); p = p->parentWidget()) {
        if (!p->isEnabled()) {
            return false;
        }
        QWidget* fw = p->focusProxy() ? p->focusProxy() : p;
        if ((fw->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            taker = p;
            break;
        }
    }
    if (!taker) {
        return false;
    }
    QWidget* control = controlFor(taker);
    if (control == FocusHolder()) {
        return false;
    }
    if (control == m_vetoedPress) {
        m_vetoedPress = nullptr;
        return true;
    }
    bool moved = false;
    guard([&] { moved = moveFocus(control, false, true); });
    return !moved; // a veto eats the click
}

void TForm::DoCreate()
{
    if (m_created) {
        return;
    }
    m_created = true;
    guard([&] {
        if (OnCreate) {
            OnCreate(this);
        }
    });
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    DoCreate();
    guard([&] {
        if (OnShow) {
            OnShow(this);
        }
    });
    // A form shows with the focus on its first stop unless a control already has it.
    if (!FocusHolder()) {
        const QList<QWidget*> stops = TabOrderList();
        if (!stops.isEmpty()) {
            guard([&] { SetFocusedControl(stops.first()); });
        }
    }
}

void TForm::Close()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->close();
    } else {
        close();
    }
}

void TForm::closeEvent(QCloseEvent* event)
{
    TCloseAction action = TCloseAction::caHide;
    bool threw = true;
    guard([&] {
        if (OnClose) {
            OnClose(this, action);
        }
        threw = false;
    });
    if (threw) {
        action = TCloseAction::caNone;
    }
    switch (action) {
    case TCloseAction::caNone:
        event->ignore();
        return;
    case TCloseAction::caMinimize:
        event->ignore();
        window()->showMinimized();
        return;
    case TCloseAction::caHide:
        event->accept();
        break;
    case TCloseAction::caFree:
        event->accept();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            sub->deleteLater();
        } else {
            deleteLater();
        }
        break;
    }
    Q_EMIT closed();
}

TModalResult TForm::ShowModal()
{
    return dialogs().ShowModal(this);
}

void TForm::SetModalResult(TModalResult result)
{
    m_modalResult = result;
    if (m_modal && result != mrNone) {
        Close();
    }
}

} // namespace classlib
