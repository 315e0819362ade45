/*
 * Runs a record set held in memory: its fields, cursor, edit buffer and the notices to linked data
 * sources. The cursor d->cur is a 0-based row of the view, which viewPhys maps to a row of
 * d->rows; reads pick that stored row or d->buf, and setFieldValue writes to d->buf. Opening,
 * closing and emptying drop a pending edit and the rows, reset the cursor, and only then switch
 * the state and notify, so listeners see the finished result. While m_disableCount is above zero,
 * data and record notices are dropped.
 */
#include "ClientDataSetImpl.h"
#include "ValueConvert.h"

#include <algorithm>

namespace classlib {

TClientDataSet::TClientDataSet(QObject* parent, const QString& name) : QObject(parent), d(std::make_unique<Impl>())
{
    setObjectName(name);
}

TClientDataSet::~TClientDataSet()
{
    // Runs before the fields and d are destroyed. The loop walks the live list, so
    // dataSetDestroyed must not call detachDataSource.
    for (TDataSource* ds : m_dataSources) {
        ds->dataSetDestroyed();
    }
}

TField* TClientDataSet::AddField(const QString& name, TFieldType type, int size)
{
    if (Active()) {
        throw EDatabaseError(QStringLiteral("Cannot add field '%1' to an open record set").arg(name));
    }
    if (FindField(name) != nullptr) {
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    }
    // Only strings carry a size; for other types the argument is dropped and 0 stored.
    TFieldDef def{name, type, type == TFieldType::String ? size : 0};
    m_fields.push_back(std::make_unique<TField>(this, def));
    // m_fields and d->defs grow together, so one field index serves both.
    d->defs.append(def);
    return m_fields.back().get();
}

TField* TClientDataSet::FindField(const QString& name) const
{
    for (const auto& f : m_fields) {
        // Case is ignored, so AddField refuses "name" beside "Name".
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            return f.get();
        }
    }
    return nullptr;
}

TField* TClientDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (f == nullptr) {
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    }
    return f;
}

TFieldDefs TClientDataSet::FieldDefs() const
{
    return d->defs;
}

void TClientDataSet::checkActive() const
{
    if (!Active()) {
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed record set"));
    }
}

void TClientDataSet::fire(const TDataSetNotifyEvent& event)
{
    if (event) {
        event(this);
    }
}

void TClientDataSet::setState(TDataSetState state)
{
    if (m_state == state) {
        return;
    }
    m_state = state;
    // Loops over a copy, so a handler that attaches or detaches a source cannot invalidate the
    // iteration; the other notice loops do the same.
    const std::vector<TDataSource*> sources = m_dataSources;
    for (TDataSource* ds : sources) {
        // Unlike data notices, a state change still goes out while controls are disabled, through
        // fireStateChange instead.
        if (m_disableCount > 0) {
            ds->fireStateChange();
        } else {
            ds->notifyStateChanged();
        }
    }
}

void TClientDataSet::linksDataSetChanged()
{
    if (m_disableCount > 0) {
        return;
    }
    const std::vector<TDataSource*> sources = m_dataSources;
    for (TDataSource* ds : sources) {
        ds->notifyDataSetChanged();
    }
}

void TClientDataSet::linksRecordChanged(TField* field)
{
    if (m_disableCount > 0) {
        return;
    }
    const std::vector<TDataSource*> sources = m_dataSources;
    for (TDataSource* ds : sources) {
        ds->notifyRecordChanged(field);
    }
}

void TClientDataSet::linksUpdateRecord()
{
    // Not held back by m_disableCount, unlike the two notices above.
    const std::vector<TDataSource*> sources = m_dataSources;
    for (TDataSource* ds : sources) {
        ds->notifyUpdateRecord();
    }
}

void TClientDataSet::discardEdit()
{
    // A pending insert (insertSlot not negative) gives the cursor back its former row. The state
    // is left as it is; switching it is up to the caller.
    if (d->insertSlot >= 0) {
        d->insertSlot = -1;
        d->cur = d->formerCur;
    }
    d->buf.clear();
    m_modified = false;
}

void TClientDataSet::placeCursor(int visibleRow)
{
    const int count = d->viewCount();
    // An empty view is at its beginning and its end at once, with no cursor row.
    if (count == 0) {
        d->cur = -1;
        m_eof = true;
        m_bof = true;
        return;
    }
    // Rows out of range land on the nearest end: with 5 rows, 9 becomes 4 and -2 becomes 0. Both
    // flags are cleared even there, so a caller that wants one sets it afterwards, as rebuildView
    // does with m_bof.
    d->cur = std::clamp(visibleRow, 0, count - 1);
    m_eof = false;
    m_bof = false;
}

void TClientDataSet::moveTo(int visibleRow)
{
    // BeforeScroll still sees the old row, and an exception out of it leaves the cursor unmoved;
    // AfterScroll runs once the sources have been notified.
    fire(BeforeScroll);
    placeCursor(visibleRow);
    linksDataSetChanged();
    fire(AfterScroll);
}

void TClientDataSet::rebuildView()
{
    // Must come first, since placeCursor clamps against the row count of the view.
    d->recomputeVisible();
    placeCursor(0);
    m_bof = true;
}

void TClientDataSet::CreateDataSet()
{
    if (m_fields.empty()) {
        throw EDatabaseError(QStringLiteral("Cannot create a record set without fields"));
    }
    // Index and filter are resolved before anything is dropped, so an exception from either stops
    // ahead of discardEdit and clearRows.
    resolveIndex();
    resolveFilter();
    discardEdit();
    d->clearRows();
    rebuildView();
    setState(TDataSetState::Browse);
    // Needed besides setState, which stays silent when the set was already in Browse.
    linksDataSetChanged();
}

void TClientDataSet::Close()
{
    discardEdit();
    d->clearRows();
    d->visible.clear();
    d->filterActive = false;
    // The same position placeCursor gives an empty view.
    d->cur = -1;
    m_eof = true;
    m_bof = true;
    setState(TDataSetState::Inactive);
    linksDataSetChanged();
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    discardEdit();
    d->clearRows();
    rebuildView();
    setState(TDataSetState::Browse);
    linksDataSetChanged();
}

int TClientDataSet::RecordCount() const
{
    return Active() ? d->viewCount() : 0;
}

int TClientDataSet::RecNo() const
{
    // Counts from 1; an empty view has cursor -1 and so yields 0.
    return Active() ? d->cur + 1 : 0;
}

int TClientDataSet::currentVisibleRow() const
{
    return Active() ? d->cur : -1;
}

void TClientDataSet::withVisibleRow(int row0, const std::function<void()>& fn) const
{
    // Field reads go to row0 while fn runs, without moving the cursor or notifying. The former
    // value is put back, after an exception too, so calls can nest.
    const int previous = d->peek;
    d->peek = row0;
    try {
        fn();
    } catch (...) {
        d->peek = previous;
        throw;
    }
    d->peek = previous;
}

QVariant TClientDataSet::fieldValue(int fieldIndex) const
{
    return fieldValueRef(fieldIndex);
}

// The result refers into the edit buffer or the stored rows, so it must be used before either
// changes; fieldValue returns a copy instead.
const QVariant& TClientDataSet::fieldValueRef(int fieldIndex) const
{
    static const QVariant null;
    if (fieldIndex < 0 || fieldIndex >= d->defs.size() || m_state == TDataSetState::Inactive) {
        return null;
    }
    // A negative peek means no redirection: the cursor row is read.
    const int v = d->peek >= 0 ? d->peek : d->cur;
    if (v < 0 || v >= d->viewCount()) {
        return null;
    }
    const int phys = d->viewPhys(v);
    // The buffer answers for a row with no stored counterpart (negative phys) and for the cursor
    // row during an edit. Editing view row 2, a peek at 2 reads the buffer and a peek at 3 the
    // stored row.
    const TRow& row = (phys < 0 || (m_state == TDataSetState::Edit && v == d->cur)) ? d->buf : d->rows.at(phys);
    const int c = d->colOf(fieldIndex);
    // A row shorter than the field list reads as null in its missing columns.
    return c < row.size() ? row.at(c) : null;
}

void TClientDataSet::setFieldValue(int fieldIndex, const QVariant& v)
{
    if (fieldIndex < 0 || fieldIndex >= static_cast<int>(m_fields.size())) {
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(fieldIndex));
    }
    TField* field = m_fields[fieldIndex].get();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert) {
        const QString who = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
        throw EDatabaseError(who + QStringLiteral("Dataset not in edit or insert mode"));
    }
    if (field->ReadOnly) {
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()));
    }
    // Converted before the buffer is touched, so a conversion that throws changes nothing.
    QVariant value = detail::toKind(field->Def(), v);
    // discardEdit leaves the buffer empty, so it may have to grow to one slot per field before the
    // write.
    if (d->buf.size() < d->defs.size()) {
        d->buf.resize(d->defs.size());
    }
    d->buf[d->colOf(fieldIndex)] = std::move(value);
    m_modified = true;
    // The handler finds the new value already in place; if it throws, the value stays but the
    // sources are not notified.
    if (field->OnChange) {
        field->OnChange(field);
    }
    linksRecordChanged(field);
}

void TClientDataSet::DisableControls()
{
    ++m_disableCount;
}

void TClientDataSet::EnableControls()
{
    if (m_disableCount == 0) {
        return;
    }
    // Calls nest: after two DisableControls only the second EnableControls notifies, and that one
    // refresh stands in for the notices dropped meanwhile.
    if (--m_disableCount == 0) {
        linksDataSetChanged();
    }
}

void TClientDataSet::attachDataSource(TDataSource* ds)
{
    // Each source is listed once, or it would get every notice twice.
    if (ds != nullptr && std::find(m_dataSources.begin(), m_dataSources.end(), ds) == m_dataSources.end()) {
        m_dataSources.push_back(ds);
    }
}

void TClientDataSet::detachDataSource(TDataSource* ds)
{
    m_dataSources.erase(std::remove(m_dataSources.begin(), m_dataSources.end(), ds), m_dataSources.end());
}

bool TClientDataSet::focusControl(TField* field)
{
    const std::vector<TDataSource*> sources = m_dataSources;
    for (TDataSource* ds : sources) {
        // Sources are asked in the order they were attached, and the first to accept ends the
        // search.
        if (ds->notifyFocusControl(field)) {
            return true;
        }
    }
    return false;
}

} // namespace classlib
