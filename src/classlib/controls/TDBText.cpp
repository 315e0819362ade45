#include "TDBText.h"

namespace classlib {

TDBText::TDBText(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
}

TDBText::~TDBText()
{
    if (m_source) {
        m_source->removeLink(this);
    }
}

void TDBText::SetDataSource(TDataSource* source)
{
    if (m_source == source) {
        return;
    }
    if (m_source) {
        m_source->removeLink(this);
    }
    m_source = source;
    if (m_source) {
        m_source->addLink(this);
    }
    load();
}

void TDBText::SetDataField(const QString& fieldName)
{
    m_dataField = fieldName;
    load();
}

TField* TDBText::Field() const
{
    if (!m_source || !m_source->DataSet() || m_dataField.isEmpty()) {
        return nullptr;
    }
    return m_source->DataSet()->FindField(m_dataField);
}

void TDBText::load()
{
    QString text;
    if (TField* f = Field()) {
        try {
            if (f->DataSet()->Active() && (!f->DataSet()->IsEmpty() || f->DataSet()->State() == TDataSetState::Insert)) {
                text = f->DisplayText();
            }
        } catch (...) {
            text.clear();
        }
    }
    setText(text);
}

} // namespace classlib
