// Insert, edit, post, cancel, delete and the change log of TClientDataSet.
#include "ClientDataSetImpl.h"

#include <algorithm>

namespace classlib {

// Changes rows by way of a buffer: inserting or editing fills d->buf, posting writes it into the
// stored rows, cancelling drops it. Each posted or deleted row goes to the change log (unless
// LogChanges is off) and to the row feed; then cursor, state and bound controls are brought up to
// date. The log has two forms: a journal of single changes, which undoing walks backwards, and one
// folded entry per row, from which the delta is built. Before-events run ahead of the step they
// guard, so one that throws leaves that step undone.
void TClientDataSet::Insert()
{
    doInsert(false);
}

void TClientDataSet::Append()
{
    doInsert(true);
}

void TClientDataSet::doInsert(bool append)
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeInsert);
    fire(BeforeScroll);
    const int slot = append ? d->baseCount() : std::max(d->cur, 0);
    d->formerCur = d->cur;
    d->insertSlot = std::min(slot, d->baseCount());
    // An append lands behind all stored rows, also those the filter hides; an insert takes the
    // physical place of the row under the cursor.
    d->insertPhys = d->insertSlot < d->baseCount() ? d->basePhys(d->insertSlot) : d->rows.size();
    d->buf = TRow(d->defs.size());
    d->cur = d->insertSlot;
    m_eof = false;
    m_bof = false;
    setState(TDataSetState::Insert);
    try {
        fire(OnNewRecord);
    } catch (...) {
        // The state is already Insert here, so a failing OnNewRecord has to be rolled back before
        // the exception goes on, unlike a failing BeforeInsert.
        discardEdit();
        placeCursor(d->cur);
        setState(TDataSetState::Browse);
        linksDataSetChanged();
        throw;
    }
    // Values assigned by OnNewRecord do not count as a change: CheckBrowseMode cancels an insert
    // that nobody touched afterwards.
    m_modified = false;
    linksDataSetChanged();
    fire(AfterInsert);
    fire(AfterScroll);
}

void TClientDataSet::Edit()
{
    checkActive();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) {
        return;
    }
    // Only visible rows count, so a filter that hides every row also turns Edit into Insert.
    if (d->viewCount() == 0) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    if (d->cur < 0) {
        placeCursor(0);
    }
    d->buf = d->rows.at(d->viewPhys(d->cur));
    d->buf.resize(d->defs.size());
    m_modified = false;
    setState(TDataSetState::Edit);
    fire(AfterEdit);
}

void TClientDataSet::Post()
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert) {
        const QString who = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
        throw EDatabaseError(who + QStringLiteral("Dataset not in edit or insert mode"));
    }
    // Pending editor text must reach the buffer before BeforePost looks at it and before the row
    // is copied from it. An exception from either step leaves the edit pending.
    linksUpdateRecord();
    fire(BeforePost);
    TRow row = d->buf;
    row.resize(d->defs.size());
    int phys = 0;
    if (m_state == TDataSetState::Insert) {
        // Without an index the row goes where the insert began; with one, its key values decide
        // and the cursor's place is ignored.
        phys = d->indexFields.isEmpty() ? d->insertPhys : d->upperBound(row);
        const quint64 id = d->nextId++;
        d->rows.insert(phys, row);
        d->ids.insert(phys, id);
        d->visibleRowInserted(phys);
        d->insertSlot = -1;
        logChange(TDeltaRow::Op::Insert, id, {}, row, phys);
        d->feedChange(TDeltaRow::Op::Insert, id, -1, phys, {}, row);
    } else {
        phys = d->viewPhys(d->cur);
        const int from = phys;
        const quint64 id = d->ids.at(phys);
        const TRow old = d->rows.at(phys);
        logChange(TDeltaRow::Op::Update, id, old, row, phys);
        const int last = d->rows.size() - 1;
        // Only the two neighbours need comparing, as the other rows are already sorted. With keys
        // 10, 20, 30, changing 20 to 25 keeps position 1; changing it to 35 removes the row,
        // leaving 10, 30, and reinserts it at 2, so the feed gets from 1, to 2.
        const bool inOrder = d->indexFields.isEmpty()
                             || ((phys == 0 || d->compareRows(d->rows.at(phys - 1), row) <= 0)
                                 && (phys == last || d->compareRows(row, d->rows.at(phys + 1)) <= 0));
        d->visibleRowRemoved(phys);
        if (inOrder) {
            d->rows.set(phys, row);
        } else {
            d->rows.remove(phys);
            d->ids.remove(phys);
            phys = d->upperBound(row);
            d->rows.insert(phys, row);
            d->ids.insert(phys, id);
        }
        d->visibleRowInserted(phys);
        d->feedChange(TDeltaRow::Op::Update, id, from, phys, old, row);
    }
    if (d->indexFields.isEmpty()) {
        d->orderFields.clear(); // placed by the cursor, not by values
    }
    d->buf.clear();
    m_modified = false;
    int v = d->visibleOfPhys(phys);
    // The posted values may no longer pass the filter, which leaves the row without a visible
    // position.
    if (v < 0) {
        v = d->nearestVisible(phys);
    }
    placeCursor(v);
    setState(TDataSetState::Browse);
    linksDataSetChanged();
    fire(AfterPost);
}

void TClientDataSet::Cancel()
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert) {
        return;
    }
    fire(BeforeCancel);
    discardEdit();
    placeCursor(d->cur);
    setState(TDataSetState::Browse);
    linksDataSetChanged();
    fire(AfterCancel);
}

void TClientDataSet::Delete()
{
    checkActive();
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (d->viewCount() == 0) {
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    }
    // A pending edit is not posted: the row goes with its stored values, and when a
    // Before-event refuses the delete the edit stays pending with its change.
    fire(BeforeDelete);
    fire(BeforeScroll);
    // Slot and values are taken before the edit is dropped and the row removed; the log and the
    // feed still need the old values afterwards.
    const int v = std::max(d->cur, 0);
    const int phys = d->viewPhys(v);
    const quint64 id = d->ids.at(phys);
    const TRow old = d->rows.at(phys);
    discardEdit();
    d->rows.remove(phys);
    d->ids.remove(phys);
    d->visibleRowRemoved(phys);
    logChange(TDeltaRow::Op::Delete, id, old, {}, phys);
    d->feedChange(TDeltaRow::Op::Delete, id, phys, -1, old, {});
    // The slot number is reused on purpose: after the removal it belongs to the row that followed
    // the deleted one.
    placeCursor(v);
    setState(TDataSetState::Browse);
    linksDataSetChanged();
    fire(AfterDelete);
    fire(AfterScroll);
}

void TClientDataSet::CheckBrowseMode()
{
    checkActive();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert) {
        return;
    }
    // Text still sitting in an editor may be the only change, so it is written to its field before
    // m_modified decides between posting and cancelling.
    linksUpdateRecord();
    if (m_modified) {
        Post();
    } else {
        Cancel();
    }
}

void TClientDataSet::logChange(TDeltaRow::Op op, quint64 id, const TRow& oldValues, const TRow& newValues, int position)
{
    if (!LogChanges) {
        return;
    }
    // The journal takes every change with the position it happened at, even those the folded log
    // below merges or drops; CancelUpdates depends on that.
    d->journal.append(JournalEntry{op, id, oldValues, position});
    auto it = d->log.find(id);
    if (it == d->log.end()) {
        LogEntry e;
        e.op = op;
        e.oldValues = op == TDeltaRow::Op::Insert ? TRow{} : oldValues;
        e.newValues = op == TDeltaRow::Op::Delete ? TRow{} : newValues;
        e.seq = ++d->seq;
        d->log.insert(id, e);
        return;
    }
    // Fold into the row's first change: the delta keeps one entry per row.
    if (it->op == TDeltaRow::Op::Insert) {
        if (op == TDeltaRow::Op::Delete) {
            // A row both inserted and deleted since the log began leaves no trace in the delta.
            d->log.erase(it);
        } else {
            it->newValues = newValues;
        }
    } else if (it->op == TDeltaRow::Op::Update) {
        if (op == TDeltaRow::Op::Delete) {
            it->op = TDeltaRow::Op::Delete;
            it->newValues.clear();
        } else {
            // oldValues stays as first logged: 5 to 7 and then 7 to 9 becomes one Update from 5 to
            // 9, still at the place of the first change.
            it->newValues = newValues;
        }
    }
}

// Counts changed rows, not changes: a row edited three times counts once, and one inserted and
// then deleted does not count.
int TClientDataSet::ChangeCount() const
{
    return d->log.size();
}

namespace {

std::vector<std::pair<quint64, const LogEntry*>> entriesInOrder(const QHash<quint64, LogEntry>& log)
{
    std::vector<std::pair<quint64, const LogEntry*>> entries;
    entries.reserve(log.size());
    for (auto it = log.cbegin(); it != log.cend(); ++it) {
        entries.emplace_back(it.key(), &it.value());
    }
    // A QHash has no useful order, so seq restores the order in which the rows were first changed.
    // The entries point into the log and hold only while it is not modified.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.second->seq < b.second->seq; });
    return entries;
}

} // namespace

TDelta TClientDataSet::GetDelta() const
{
    QVector<TDeltaRow> rows;
    const auto entries = entriesInOrder(d->log);
    rows.reserve(static_cast<int>(entries.size()));
    for (const auto& [id, e] : entries) {
        rows.append(TDeltaRow{e->op, d->inFieldOrder(e->oldValues), d->inFieldOrder(e->newValues)});
    }
    return TDelta(d->defs, rows);
}

bool TClientDataSet::LastLoggedChange(TDeltaRow::Op* op, TRow* oldValues) const
{
    if (d->journal.isEmpty()) {
        return false;
    }
    // Read from the journal, not the folded log, so the deletion of a freshly inserted row is
    // still reported although its log entry is gone.
    const JournalEntry& e = d->journal.last();
    *op = e.op;
    *oldValues = e.op == TDeltaRow::Op::Insert ? TRow{} : d->inFieldOrder(e.oldValues);
    return true;
}

void TClientDataSet::MergeChangeLog()
{
    if (Active()) {
        // A pending change is posted first, so that its log entry is cleared along with the others
        // and its values stay in the row.
        CheckBrowseMode();
    }
    d->clearLog();
}

void TClientDataSet::CancelUpdates()
{
    if (!Active()) {
        d->clearLog();
        return;
    }
    Cancel();
    const int curPhys = d->cur >= 0 ? d->viewPhys(d->cur) : -1;
    const quint64 curId = curPhys >= 0 ? d->ids.at(curPhys) : 0;
    // Newest change first, each row back where it stood before that change.
    for (auto it = d->journal.crbegin(); it != d->journal.crend(); ++it) {
        const int p = d->physOfId(it->id);
        if (p >= 0) {
            d->rows.remove(p);
            d->ids.remove(p);
        }
        if (it->op != TDeltaRow::Op::Insert) {
            // Changes made while LogChanges was off are not in the journal, so a recorded position
            // can lie beyond the present end.
            const int pos = std::clamp(it->position, 0, static_cast<int>(d->rows.size()));
            d->rows.insert(pos, it->oldValues);
            d->ids.insert(pos, it->id);
        }
    }
    d->clearLog();
    d->sortRows();
    // The undo is not fed change by change; a new lineage tells readers of the history to fetch
    // all rows again.
    d->resetFeed();
    d->orderFields = d->indexFields;
    d->recomputeVisible();
    const int p = curId != 0 ? d->physOfId(curId) : -1;
    const int v = p >= 0 ? d->visibleOfPhys(p) : -1;
    // The cursor stays on its row if that is visible, goes to the nearest visible one if the
    // filter hides it, and to the first if the undo removed it.
    placeCursor(v >= 0 ? v : (p >= 0 ? d->nearestVisible(p) : 0));
    linksDataSetChanged();
}

} // namespace classlib
