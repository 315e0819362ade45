/*
 * Caps the wanted size to the screen's available area, starts from the centre of the parent's
 * top-level window or the area's top-left corner, and clamps that point into the area.
 */
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace classlib {

void fitToScreen(QWidget* window, const QSize& wanted)
{
    QScreen* screen = window->parentWidget() ? window->parentWidget()->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    // Before it is shown the frame is unknown: room for a title bar and borders.
    const QSize frame(16, 40);
    const QSize size(std::min(wanted.width(), available.width() - frame.width()),
                     std::min(wanted.height(), available.height() - frame.height()));
    window->resize(size);
    QPoint at = window->parentWidget() && window->isWindow()
                    ? window->parentWidget()->window()->geometry().center() - QPoint(size.width(), size.height()) / 2
                    : available.topLeft();
    // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919 a wanted width
    // of 3000 becomes 1904, and the upper bound is 1919 - 1904 - 16 + 1 = 0, not below the lower
    // one.
    at.setX(std::clamp(at.x(), available.left(), available.right() - size.width() - frame.width() + 1));
    at.setY(std::clamp(at.y(), available.top(), available.bottom() - size.height() - frame.height() + 1));
    window->move(at);
}

} // namespace classlib
