// The row history of TClientDataSet and copies that replay it: a mirror assigned the Data of
// the set it copied last takes the changes made since, not every row again.
#include "ClientDataSetImpl.h"

#include <atomic>

namespace classlib {

namespace {

// Keeps a numbered history of row changes and lets a copy of a set catch up by replaying it. A
// lineage names one whole filling of the rows, and the version counts the changes since; the
// counter here is shared by all sets, so no two fillings get the same lineage. Data() stamps a
// packet with feed, lineage and version, rememberCopy notes that stamp beside the copy's own, and
// replayCopy later applies just the changes between the two stamps. When any stamp does not fit,
// replayCopy returns false without having touched the rows.
quint64 newLineage()
{
    static std::atomic<quint64> next{1};
    return next++;
}

} // namespace

void TClientDataSet::Impl::resetFeed()
{
    // The feed object itself stays, as packets handed out earlier still point to it; the changed
    // lineage is what makes their stamps outdated.
    feed->lineage = newLineage();
    feed->version = 0;
    feed->changes.clear();
}

void TClientDataSet::Impl::feedChange(TDeltaRow::Op op, quint64 id, int from, int to, const TRow& oldStored,
                                      const TRow& newStored)
{
    FedChange c;
    c.change.op = op;
    if (op != TDeltaRow::Op::Insert) {
        c.change.oldValues = inFieldOrder(oldStored);
    }
    if (op != TDeltaRow::Op::Delete) {
        c.change.newValues = inFieldOrder(newStored);
    }
    c.id = id;
    c.from = from;
    c.to = to;
    // The version goes on counting when old changes are dropped, so the newest kept change is the
    // one that led to the current version. With version 10 and four changes kept, a reader at 6
    // can still catch up, one at 5 cannot.
    ++feed->version;
    feed->changes.push_back(std::move(c));
    if (feed->changes.size() > RowFeed::kKept) {
        feed->changes.pop_front();
    }
}

quint64 TClientDataSet::RowsLineage() const
{
    return d->feed->lineage;
}

quint64 TClientDataSet::RowsVersion() const
{
    return d->feed->version;
}

bool TClientDataSet::ChangesSince(quint64 lineage, quint64 version, QVector<TRowChange>* out) const
{
    out->clear();
    if (!d->feed->reaches(lineage, version)) {
        return false;
    }
    // The change after v leads from v to v + 1: from version 5 to 8 the loop returns the changes
    // after 5, 6 and 7. A reader already at the current version gets an empty list and true.
    for (quint64 v = version; v < d->feed->version; ++v) {
        out->append(d->feed->after(v).change);
    }
    return true;
}

bool TClientDataSet::InFilter(const TRow& row) const
{
    return !d->filterActive || d->matchesFilterValue(cellOf(row, d->filterIndex));
}

TDataPacket TClientDataSet::Data() const
{
    TDataPacket packet(d->defs);
    packet.setStoredRows(d->rows, d->col);
    auto origin = std::make_shared<TPacketOrigin>();
    // The packet refers to the live feed, which may move on after this call, so lineage and
    // version are recorded separately as they are now.
    origin->feed = d->feed;
    origin->lineage = d->feed->lineage;
    origin->version = d->feed->version;
    for (int f : d->orderFields) {
        // Names rather than indexes, because the copying set may number its fields differently.
        origin->orderFields.append(d->defs.at(f).name);
    }
    packet.setOrigin(std::move(origin));
    return packet;
}

void TClientDataSet::rememberCopy(const TDataPacket& packet, bool keptAsCame)
{
    // Forgotten first, so that each early return below leaves the copy marked as not replayable.
    d->copy = CopyState{};
    const auto& origin = packet.origin();
    if (!origin || !keptAsCame) {
        return;
    }
    // Positions replay only into rows in the source's order: no index of our own, or the same.
    const QStringList ours = splitFieldNames(m_indexFieldNames);
    bool sameOrder = ours.isEmpty();
    if (!sameOrder && ours.size() == origin->orderFields.size()) {
        sameOrder = true;
        for (int i = 0; i < ours.size(); ++i) {
            sameOrder = sameOrder && ours.at(i).compare(origin->orderFields.at(i), Qt::CaseInsensitive) == 0;
        }
    }
    if (!sameOrder) {
        return;
    }
    d->copy.feed = origin->feed;
    d->copy.lineage = origin->lineage;
    d->copy.version = origin->version;
    // Our own stamp is kept too: a later local change moves rows, and the source's positions would
    // then hit the wrong ones.
    d->copy.ownLineage = d->feed->lineage;
    d->copy.ownVersion = d->feed->version;
    d->copy.replayable = true;
}

bool TClientDataSet::replayCopy(const TDataPacket& packet)
{
    const auto& origin = packet.origin();
    const CopyState& c = d->copy;
    // Both sides must stand where the last copy left them: same source feed and lineage, a packet
    // no older than that copy, no change of our own since, and a source that still keeps all the
    // changes in between.
    if (!Active() || !origin || !c.replayable || origin->feed != c.feed || origin->lineage != c.lineage
        || origin->version < c.version || d->feed->lineage != c.ownLineage || d->feed->version != c.ownVersion
        || !origin->feed->reaches(origin->lineage, c.version)) {
        return false;
    }
    const RowFeed& source = *origin->feed;
    const quint64 upTo = origin->version;
    const quint64 behind = source.version - upTo; // changes the source made after this packet
    // Every position is checked before anything is applied.
    int size = d->rows.size();
    for (quint64 v = c.version; v < upTo; ++v) {
        // Counted from the newest end, since the oldest changes may have been dropped. With 6
        // kept, source version 12, upTo 10 and v 8, the index is 6 - 2 - 2 = 2; the kept changes
        // lead to versions 7 to 12, so index 2 is the step from 8 to 9.
        const FedChange& ch = source.changes.at(source.changes.size() - behind - (upTo - v));
        const bool ok = ch.change.op == TDeltaRow::Op::Insert ? ch.to >= 0 && ch.to <= size
                        : ch.change.op == TDeltaRow::Op::Delete
                            ? ch.from >= 0 && ch.from < size
                            : ch.from >= 0 && ch.from < size && ch.to >= 0 && ch.to < size;
        if (!ok) {
            return false;
        }
        // The size is carried along as if the changes were applied: with 3 rows, an insert at 3
        // makes 4, and only then is a delete at 3 valid.
        size += ch.change.op == TDeltaRow::Op::Insert ? 1 : ch.change.op == TDeltaRow::Op::Delete ? -1 : 0;
    }

    discardEdit();
    for (quint64 v = c.version; v < upTo; ++v) {
        const FedChange& ch = source.changes.at(source.changes.size() - behind - (upTo - v));
        switch (ch.change.op) {
        case TDeltaRow::Op::Insert: {
            // Ids belong to each set, so the new row gets one of ours; the source's id is not
            // used.
            const quint64 id = d->nextId++;
            d->rows.insert(ch.to, ch.change.newValues);
            d->ids.insert(ch.to, id);
            d->visibleRowInserted(ch.to);
            d->feedChange(TDeltaRow::Op::Insert, id, -1, ch.to, {}, ch.change.newValues);
            break;
        }
        case TDeltaRow::Op::Delete: {
            const quint64 id = d->ids.at(ch.from);
            const TRow old = d->rows.at(ch.from);
            d->rows.remove(ch.from);
            d->ids.remove(ch.from);
            d->visibleRowRemoved(ch.from);
            d->feedChange(TDeltaRow::Op::Delete, id, ch.from, -1, old, {});
            break;
        }
        case TDeltaRow::Op::Update: {
            const quint64 id = d->ids.at(ch.from);
            const TRow old = d->rows.at(ch.from);
            d->visibleRowRemoved(ch.from);
            if (ch.from == ch.to) {
                d->rows.set(ch.from, ch.change.newValues);
            } else {
                // The target position counts the rows after the removal, so the row must be taken
                // out before it is put back. It keeps its id.
                d->rows.remove(ch.from);
                d->ids.remove(ch.from);
                d->rows.insert(ch.to, ch.change.newValues);
                d->ids.insert(ch.to, id);
            }
            d->visibleRowInserted(ch.to);
            d->feedChange(TDeltaRow::Op::Update, id, ch.from, ch.to, old, ch.change.newValues);
            break;
        }
        }
    }
    d->clearLog();
    d->copy.version = upTo;
    // Replaying fed each change into our own history as well and raised its version; without this
    // line the next replay would take that for a local change and be refused.
    d->copy.ownVersion = d->feed->version;
    placeCursor(0);
    m_bof = true;
    setState(TDataSetState::Browse);
    linksDataSetChanged();
    fire(AfterScroll);
    return true;
}

} // namespace classlib
