#pragma once

#include "TMaskEdit.h"

// A read-only number display: right-aligned, no border, "#,##0.00" in the application locale.
class TNumberEdit : public classlib::TMaskEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget* parent = nullptr, const QString& name = {});
    void SetNumber(double v);
    double Number() const { return m_value; }

private:
    double m_value = 0;
};
