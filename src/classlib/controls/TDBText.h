#pragma once

#include "ClientDataSet.h"

#include <QLabel>
#include <QPointer>

namespace classlib {

// A label showing the DisplayText of a field of the current row.
class TDBText : public QLabel, public TDataLink {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr, const QString& name = {});
    ~TDBText() override;

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& fieldName);
    TField* Field() const;
    QString Caption() const { return text(); }

    void dataSetChanged() override { load(); }
    void recordChanged(TField*) override { load(); }
    void stateChanged() override { load(); }

private:
    void load();
    QPointer<TDataSource> m_source;
    QString m_dataField;
};

} // namespace classlib
