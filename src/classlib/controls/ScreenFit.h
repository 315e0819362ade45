#pragma once

#include <QSize>

class QWidget;

namespace classlib {

// Sizes a window that is about to open to what it asks for, but no larger than the available
// geometry of the screen it opens on (its parent's, else the primary screen), frame included,
// and places it inside that geometry.
void fitToScreen(QWidget* window, const QSize& wanted);

} // namespace classlib
