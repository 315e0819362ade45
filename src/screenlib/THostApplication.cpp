#include "THostApplication.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

QMdiArea* mdiAreaOf(QMainWindow* w)
{
    if (!w) {
        return nullptr;
    }
    if (auto* area = qobject_cast<QMdiArea*>(w->centralWidget())) {
        return area;
    }
    return w->findChild<QMdiArea*>();
}

} // namespace

THostApplication& Application()
{
    static THostApplication app;
    return app;
}

QMdiSubWindow* THostApplication::SubWindowOf(QWidget* form) const
{
    QMdiArea* area = mdiAreaOf(m_mainForm.data());
    if (!area || !form) {
        return nullptr;
    }
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (sub->widget() == form) {
            return sub;
        }
    }
    return nullptr;
}

void THostApplication::ShowChild(QWidget* form)
{
    if (!form) {
        return;
    }
    QMdiArea* area = mdiAreaOf(m_mainForm.data());
    if (!area) {
        form->show();
        form->raise();
        form->activateWindow();
        return;
    }
    QMdiSubWindow* sub = SubWindowOf(form);
    if (!sub) {
        sub = area->addSubWindow(form);
        // Closing the child destroys it together with the form (the form's close handler
        // decides first: caFree).
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A form freed by its own code takes its frame along (queued: the frame may itself be
        // the one being destroyed).
        QObject::connect(form, &QObject::destroyed, sub,
                         [sub]() { QMetaObject::invokeMethod(sub, "close", Qt::QueuedConnection); });
    }
    sub->showMaximized();
    area->setActiveSubWindow(sub);
    sub->raise();
}

void THostApplication::SetCursor(Qt::CursorShape shape)
{
    QApplication::setOverrideCursor(QCursor(shape));
    ++m_cursorDepth;
}

void THostApplication::RestoreCursor()
{
    while (m_cursorDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_cursorDepth;
    }
}
