#pragma once

#include "ClientDataSet.h"

#include <QPointer>
#include <QString>
#include <functional>

namespace classlib {

// The data link of a data-aware control: binds a data source (registering with it while
// bound) and a field name, and forwards the source's notifications to the control's
// handlers. Unset handlers ignore the notification.
class TFieldDataLink : public TDataLink {
public:
    TFieldDataLink() = default;
    ~TFieldDataLink() override;
    TFieldDataLink(const TFieldDataLink&) = delete;
    TFieldDataLink& operator=(const TFieldDataLink&) = delete;

    TDataSource* DataSource() const { return m_source; }
    // false when the source is already the bound one (nothing changes).
    bool SetDataSource(TDataSource* source);
    TClientDataSet* DataSet() const { return m_source ? m_source->DataSet() : nullptr; }
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& fieldName) { m_fieldName = fieldName; }
    TField* Field() const; // nullptr when unbound or the set lacks the field

    std::function<void()> OnDataSetChanged;
    std::function<void(TField* field)> OnRecordChanged;
    std::function<void()> OnStateChanged;
    std::function<void()> OnUpdateRecord;
    std::function<bool(TField* field)> OnFocusControl;

    void dataSetChanged() override;
    void recordChanged(TField* field) override;
    void stateChanged() override;
    void updateRecord() override;
    bool focusControl(TField* field) override;

private:
    QPointer<TDataSource> m_source;
    QString m_fieldName;
};

} // namespace classlib
