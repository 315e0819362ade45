/*
 * Wraps QApplication::notify in a catch-all; a delivery that throws goes to HandleException and
 * counts as not handled.
 */
#include "TApplicationGuard.h"

#include "Guard.h"

namespace classlib {

TApplicationGuard::TApplicationGuard(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplicationGuard::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        return false;
    }
}

} // namespace classlib
