#pragma once

#include "ClientDataSet.h"
#include "TFieldDataLink.h"

#include <QLabel>

namespace classlib {

// A label showing the DisplayText of a field of the current row.
class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr, const QString& name = {});
    ~TDBText() override;

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString& fieldName);
    TField* Field() const { return m_link.Field(); }
    QString Caption() const { return text(); }

private:
    void load();
    TFieldDataLink m_link;
};

} // namespace classlib
