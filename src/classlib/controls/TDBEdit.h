#pragma once

#include "ClientDataSet.h"
#include "TMaskEdit.h"

#include <QPointer>

namespace classlib {

// A masked edit bound to DataSource + DataField. Shows the field's DisplayText (EditText
// while focused); typing puts the set into Edit (an exception there discards the key) and
// the text is written with Field->SetText on exit (an exception keeps the focus) and when
// the set posts. Takes the field's EditMask. Field->FocusControl() focuses it.
class TDBEdit : public TMaskEdit, public TDataLink {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr, const QString& name = {});
    ~TDBEdit() override;

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& fieldName);
    TField* Field() const; // nullptr when unbound or the set lacks the field
    bool Modified() const { return m_modified; }

    void DoEnter() override;
    void DoExit() override;

    void dataSetChanged() override;
    void recordChanged(TField* field) override;
    void stateChanged() override;
    void updateRecord() override;
    bool focusControl(TField* field) override;

protected:
    bool beforeEditKey(QKeyEvent* event) override;

private:
    void load();
    QPointer<TDataSource> m_source;
    QString m_dataField;
    bool m_modified = false;
    bool m_loading = false;
};

} // namespace classlib
