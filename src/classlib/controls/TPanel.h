#pragma once

#include "TWinControl.h"

#include <QFrame>

#include <QBoxLayout>
class QLabel;

namespace classlib {

// A container. Its children can be placed by hand or in Layout() (a vertical box by
// default; Layout()->setDirection changes it); a Caption shows as a heading above it.
class TPanel : public QFrame, public TWinControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr, const QString& name = {});
    bool IsContainer() const override { return true; }

    QString Caption() const;
    void SetCaption(const QString& caption);
    QBoxLayout* Layout() const { return m_body; }
    QLabel* Heading() const { return m_heading; }

private:
    QLabel* m_heading;
    QBoxLayout* m_body;
};

} // namespace classlib
