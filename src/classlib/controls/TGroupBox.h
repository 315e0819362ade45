#pragma once

#include "TWinControl.h"

#include <QGroupBox>

#include <QBoxLayout>

namespace classlib {

// A captioned container; children go in Layout() (vertical by default) or by hand.
class TGroupBox : public QGroupBox, public TWinControl {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget* parent = nullptr, const QString& name = {});
    bool IsContainer() const override { return true; }

    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    QBoxLayout* Layout() const { return m_body; }

private:
    QBoxLayout* m_body;
};

} // namespace classlib
