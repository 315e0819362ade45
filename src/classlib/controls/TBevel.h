#pragma once

#include <QFrame>

namespace classlib {

// A sunken line or box.
class TBevel : public QFrame {
    Q_OBJECT
public:
    enum TBevelShape { bsBox, bsTopLine, bsLeftLine };
    explicit TBevel(QWidget* parent = nullptr, const QString& name = {}, TBevelShape shape = bsTopLine);
    void SetShape(TBevelShape shape);
};

} // namespace classlib
