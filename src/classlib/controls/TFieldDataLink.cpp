/*
 * Ties a control to a data source: the link registers itself with the source and passes each
 * notification to the matching handler, if one is set.
 */
#include "TFieldDataLink.h"

namespace classlib {

TFieldDataLink::~TFieldDataLink()
{
    // The QPointer turns null when the source is destroyed first, and then there is nothing to
    // unregister from.
    if (m_source) {
        m_source->removeLink(this);
    }
}

bool TFieldDataLink::SetDataSource(TDataSource* source)
{
    if (m_source == source) {
        return false;
    }
    if (m_source) {
        m_source->removeLink(this);
    }
    m_source = source;
    if (m_source) {
        m_source->addLink(this);
    }
    return true;
}

TField* TFieldDataLink::Field() const
{
    TClientDataSet* ds = DataSet();
    if (!ds || m_fieldName.isEmpty()) {
        return nullptr;
    }
    // Looked up by name on each call, so no field pointer is kept that could outlive its set.
    return ds->FindField(m_fieldName);
}

void TFieldDataLink::dataSetChanged()
{
    if (OnDataSetChanged) {
        OnDataSetChanged();
    }
}

void TFieldDataLink::recordChanged(TField* field)
{
    if (OnRecordChanged) {
        OnRecordChanged(field);
    }
}

void TFieldDataLink::stateChanged()
{
    if (OnStateChanged) {
        OnStateChanged();
    }
}

void TFieldDataLink::updateRecord()
{
    if (OnUpdateRecord) {
        OnUpdateRecord();
    }
}

bool TFieldDataLink::focusControl(TField* field)
{
    return OnFocusControl ? OnFocusControl(field) : false;
}

} // namespace classlib
