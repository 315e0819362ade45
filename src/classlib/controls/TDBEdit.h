#pragma once

#include "ClientDataSet.h"
#include "TFieldDataLink.h"
#include "TMaskEdit.h"

namespace classlib {

// A masked edit bound to DataSource + DataField. Shows the field's DisplayText (EditText
// while focused); typing puts the set into Edit (an exception there discards the key) and
// the text is written with Field->SetText on exit (an exception keeps the focus) and when
// the set posts. Takes the field's EditMask. Field->FocusControl() focuses it.
class TDBEdit : public TMaskEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr, const QString& name = {});
    ~TDBEdit() override;

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString& fieldName);
    TField* Field() const { return m_link.Field(); } // nullptr when unbound or the set lacks the field
    bool Modified() const { return m_modified; }

    void DoEnter() override;
    void DoExit() override;

protected:
    bool beforeEditKey(QKeyEvent* event) override;

private:
    void load();
    void recordChanged(TField* field);
    void stateChanged();
    void updateRecord(); // writes the typed text into the field (may throw)
    bool focusControl(TField* field);
    TFieldDataLink m_link;
    bool m_modified = false;
    bool m_loading = false;
};

} // namespace classlib
