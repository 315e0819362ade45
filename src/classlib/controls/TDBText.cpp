/*
 * Reloads the label from its field whenever the link reports a change or the source or field name
 * is set.
 */
#include "TDBText.h"

namespace classlib {

TDBText::TDBText(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    m_link.OnDataSetChanged = [this] { load(); };
    m_link.OnRecordChanged = [this](TField*) { load(); };
    m_link.OnStateChanged = [this] { load(); };
}

TDBText::~TDBText() = default;

void TDBText::SetDataSource(TDataSource* source)
{
    if (m_link.SetDataSource(source)) {
        load();
    }
}

void TDBText::SetDataField(const QString& fieldName)
{
    m_link.SetFieldName(fieldName);
    load();
}

void TDBText::load()
{
    QString text;
    if (TField* f = Field()) {
        try {
            // An empty set has no value to show, except while its first row is being inserted.
            if (f->DataSet()->Active()
                && (!f->DataSet()->IsEmpty() || f->DataSet()->State() == TDataSetState::Insert)) {
                text = f->DisplayText();
            }
        } catch (...) {
            // A failing read blanks the label instead of throwing into the notification.
            text.clear();
        }
    }
    setText(text);
}

} // namespace classlib
