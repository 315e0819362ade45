#pragma once

#include <QSplitter>

namespace classlib {

// Holds the controls it sits between (addWidget), side by side unless vertical.
class TSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TSplitter(QWidget* parent = nullptr, const QString& name = {},
                       Qt::Orientation orientation = Qt::Horizontal);
};

} // namespace classlib
