/*
 * Passes the events of one record set on to the registered links and then, for data and state
 * changes, to the optional handler. SetDataSet moves the source from one record set to another and
 * tells the links afterwards. Links are held as plain pointers that the source never deletes, so a
 * link has to be removed before it is destroyed.
 */
#include "ClientDataSet.h"

#include <algorithm>

namespace classlib {

TDataLink::~TDataLink() = default;

TDataSource::TDataSource(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

TDataSource::~TDataSource()
{
    if (m_dataSet != nullptr) {
        m_dataSet->detachDataSource(this);
        m_dataSet = nullptr;
    }
}

void TDataSource::SetDataSet(TClientDataSet* ds)
{
    // Setting the same record set again does nothing: no detaching and no events.
    if (ds == m_dataSet) {
        return;
    }
    if (m_dataSet != nullptr) {
        m_dataSet->detachDataSource(this);
    }
    // The pointer changes before the notifications below, so a link that calls State() while being
    // told already reads the new record set.
    m_dataSet = ds;
    if (m_dataSet != nullptr) {
        m_dataSet->attachDataSource(this);
    }
    notifyStateChanged();
    notifyDataSetChanged();
}

TDataSetState TDataSource::State() const
{
    return m_dataSet != nullptr ? m_dataSet->State() : TDataSetState::Inactive;
}

void TDataSource::addLink(TDataLink* link)
{
    // Null and repeated links are ignored, so a link gets each event once.
    if (link != nullptr && std::find(m_links.begin(), m_links.end(), link) == m_links.end()) {
        m_links.push_back(link);
    }
}

void TDataSource::removeLink(TDataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

// Handlers may add or remove links while being notified: walk a copy, skip removed ones.
#define FOR_EACH_LINK(call)                                                                                            \
    do {                                                                                                               \
        const std::vector<TDataLink*> snapshot = m_links;                                                              \
        for (TDataLink * link : snapshot) {                                                                            \
            if (std::find(m_links.begin(), m_links.end(), link) != m_links.end()) {                                    \
                link->call;                                                                                            \
            }                                                                                                          \
        }                                                                                                              \
    } while (false)

void TDataSource::notifyDataSetChanged()
{
    FOR_EACH_LINK(dataSetChanged());
    if (OnDataChange) {
        // The null field tells the handler that the change is not tied to one field.
        OnDataChange(this, nullptr);
    }
}

void TDataSource::notifyRecordChanged(TField* field)
{
    FOR_EACH_LINK(recordChanged(field));
    if (OnDataChange) {
        OnDataChange(this, field);
    }
}

void TDataSource::notifyStateChanged()
{
    FOR_EACH_LINK(stateChanged());
    fireStateChange();
}

void TDataSource::fireStateChange()
{
    if (OnStateChange) {
        OnStateChange(this);
    }
}

void TDataSource::notifyUpdateRecord()
{
    FOR_EACH_LINK(updateRecord());
}

bool TDataSource::notifyFocusControl(TField* field)
{
    const std::vector<TDataLink*> snapshot = m_links;
    for (TDataLink* link : snapshot) {
        // Membership is tested first, so a link removed by an earlier one is not called. The first
        // link to accept the focus ends the search; the macro cannot do that, as it drops the
        // result of the call.
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end() && link->focusControl(field)) {
            return true;
        }
    }
    return false;
}

#undef FOR_EACH_LINK

} // namespace classlib
