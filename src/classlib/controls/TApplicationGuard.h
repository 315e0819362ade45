#pragma once

#include <QApplication>

namespace classlib {

// The application object: a last safety net that routes any exception thrown while an
// event is delivered to HandleException instead of letting it cross Qt's dispatch.
class TApplicationGuard : public QApplication {
    Q_OBJECT
public:
    TApplicationGuard(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace classlib
