// Rows in and out (Data), index order, filter, navigation and Locate of TClientDataSet.
#include "ClientDataSetImpl.h"
#include "ValueConvert.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace classlib {

using detail::compareValues;
using detail::numberOf;

// The shared null lives for the whole program, so the returned reference stays valid. Rows may
// therefore be shorter than the field list, and their missing cells read as null.
const QVariant& cellOf(const TRow& row, int i)
{
    static const QVariant null;
    return i < row.size() ? row.at(i) : null;
}

QStringList splitFieldNames(const QString& names)
{
    // Empty parts are dropped: "A;;B;" gives A and B, and a blank string gives an empty list.
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) {
            out.append(name);
        }
    }
    return out;
}

namespace {

const QVariant& cell(const TRow& row, int i)
{
    return cellOf(row, i);
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid(); // Qt 6: a null variant is an invalid one
}

// Tells whether a value can be kept as it is. Text fields hold a QString and the other kinds a
// double, dates included, so an int arriving for a Float field has to be converted. A null fits
// every kind.
bool storedAs(const QVariant& v, TFieldType type)
{
    if (isNullValue(v)) {
        return true;
    }
    const int id = v.metaType().id();
    return type == TFieldType::String ? id == QMetaType::QString : id == QMetaType::Double;
}

} // namespace

// ---- Impl -------------------------------------------------------------------------------

int TClientDataSet::Impl::compareRows(const TRow& a, const TRow& b) const
{
    // The first index field that differs decides. Both rows are read through colOf, so both must
    // be in the stored layout; for a row in field order there is compareToStored. Without index
    // fields all rows count as equal.
    for (int f : indexFields) {
        const int c = compareValues(cell(a, colOf(f)), cell(b, colOf(f)), defs.at(f).type);
        if (c != 0) {
            return c;
        }
    }
    return 0;
}

bool TClientDataSet::Impl::matchesFilter(const TRow& row) const
{
    return matchesFilterValue(cell(row, colOf(filterIndex)));
}

bool TClientDataSet::Impl::matchesFilterValue(const QVariant& v) const
{
    // A null passes no filter, not even one that asks for an empty text. Locate differs here, as
    // it treats the two alike.
    if (isNullValue(v)) {
        return false;
    }
    if (filterText) {
        return v.toString() == *filterText; // exact, as the field holds it
    }
    // A numeric condition on a text field compares the number the text stands for, not its
    // spelling; text that does not parse is filtered out.
    if (defs.at(filterIndex).type == TFieldType::String) {
        double d = 0;
        return detail::parseNumberC(v.toString(), d) && d == filterValue;
    }
    return numberOf(v) == filterValue;
}

void TClientDataSet::Impl::recomputeVisible()
{
    // Positions are collected in ascending order, and the binary searches over this list elsewhere
    // depend on that.
    visible.clear();
    if (!filterActive) {
        return;
    }
    int i = 0;
    rows.allOf([&](const TRow& row) {
        if (matchesFilter(row)) {
            visible.append(i);
        }
        ++i;
        // Returned for every row, matching or not, so that the pass goes on to the end.
        return true;
    });
}

void TClientDataSet::Impl::visibleRowRemoved(int phys)
{
    // With visible rows 1, 4, 6, removing row 4 drops its entry and moves the later ones down by
    // one, leaving 1, 5. Removing row 3, which was filtered out, gives 1, 3, 5.
    if (!filterActive) {
        return;
    }
    auto it = std::lower_bound(visible.begin(), visible.end(), phys);
    if (it != visible.end() && *it == phys) {
        it = visible.erase(it);
    }
    for (; it != visible.end(); ++it) {
        --*it;
    }
}

void TClientDataSet::Impl::visibleRowInserted(int phys)
{
    // With visible rows 1, 4, 6, a row put in at 4 first moves the later entries up to give 1, 5,
    // 7; if it passes the filter the result is 1, 4, 5, 7.
    if (!filterActive) {
        return;
    }
    auto it = std::lower_bound(visible.begin(), visible.end(), phys);
    for (auto shifted = it; shifted != visible.end(); ++shifted) {
        ++*shifted;
    }
    // Reads the new row from the store, so the row must already be in `rows` when this is called.
    if (matchesFilter(rows.at(phys))) {
        visible.insert(it, phys);
    }
}

int TClientDataSet::Impl::visibleOfPhys(int phys) const
{
    if (!filterActive) {
        return phys < rows.size() ? phys : -1;
    }
    const auto it = std::lower_bound(visible.cbegin(), visible.cend(), phys);
    return it != visible.cend() && *it == phys ? static_cast<int>(it - visible.cbegin()) : -1;
}

// With visible rows 2, 5, 9, position 6 gives index 2 (row 9), and position 10, past them all,
// also gives index 2, the last one. An empty view gives -1.
int TClientDataSet::Impl::nearestVisible(int phys) const
{
    if (!filterActive) {
        return std::min(phys, static_cast<int>(rows.size()) - 1);
    }
    const auto it = std::lower_bound(visible.cbegin(), visible.cend(), phys);
    if (it == visible.cend()) {
        return static_cast<int>(visible.size()) - 1;
    }
    return static_cast<int>(it - visible.cbegin());
}

int TClientDataSet::Impl::compareToStored(const TRow& fieldOrder, const TRow& stored) const
{
    for (int f : orderFields) {
        // The two rows have different layouts: the first is indexed by field, the stored one
        // through the column map.
        const int c = compareValues(cell(fieldOrder, f), cell(stored, colOf(f)), defs.at(f).type);
        if (c != 0) {
            return c;
        }
    }
    return 0;
}

// The place after the last row that is not greater, so a row equal to others goes behind them.
// With stored keys 10, 20, 20, 30, a row with key 20 gets position 3. The row must be in the
// stored layout, as compareRows expects.
int TClientDataSet::Impl::upperBound(const TRow& row) const
{
    int lo = 0;
    int hi = rows.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareRows(row, rows.at(mid)) < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

void TClientDataSet::Impl::sortRows()
{
    if (indexFields.isEmpty()) {
        return;
    }
    const TRow* previous = nullptr;
    const bool sorted = rows.allOf([&](const TRow& row) {
        // Equal neighbours count as in order, since a stable sort would leave them where they are.
        const bool inOrder = previous == nullptr || compareRows(*previous, row) <= 0;
        previous = &row;
        return inOrder;
    });
    if (sorted) {
        return; // keeps the storage shared with the packet it came from
    }
    // Sorts positions instead of rows, so that one permutation can be applied to both rows and
    // ids. With perm 2, 0, 1 the former row 2 comes first and brings its id along.
    std::vector<int> perm(rows.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(),
                     [this](int a, int b) { return compareRows(rows.at(a), rows.at(b)) < 0; });
    QVector<TRow> sortedRows;
    QVector<quint64> sortedIds;
    sortedRows.reserve(rows.size());
    sortedIds.reserve(ids.size());
    for (int p : perm) {
        sortedRows.append(rows.at(p));
        sortedIds.append(ids.at(p));
    }
    rows = BlockVector<TRow>::fromVector(sortedRows);
    ids = BlockVector<quint64>::fromVector(sortedIds);
}

TRow TClientDataSet::Impl::inFieldOrder(const TRow& stored) const
{
    // With col 2, 0, 1 the stored row x, y, z comes out as z, x, y. An empty row stays empty
    // instead of becoming a row of nulls.
    if (col.isEmpty() || stored.isEmpty()) {
        return stored;
    }
    TRow out(col.size());
    for (int i = 0; i < col.size(); ++i) {
        out[i] = cell(stored, col.at(i));
    }
    return out;
}

int TClientDataSet::Impl::physOfId(quint64 id) const
{
    const int i = ids.indexOf(id);
    return i;
}

// ---- index and filter -------------------------------------------------------------------

void TClientDataSet::resolveIndex()
{
    // Collected in a local list, so an unknown name throws before the current index fields are
    // touched.
    QVector<int> fields;
    for (const QString& name : splitFieldNames(m_indexFieldNames)) {
        TField* f = FindField(name);
        if (f == nullptr) {
            throw EDatabaseError(QStringLiteral("Index field '%1' not found").arg(name));
        }
        fields.append(f->Index());
    }
    d->indexFields = fields;
}

void TClientDataSet::resolveFilter()
{
    // Only settles which field is filtered and whether the filter is on. The list of visible rows
    // is not rebuilt here, so callers on an open set follow up with rebuildView.
    const bool on = m_filtered && !d->filterField.isEmpty();
    if (!on) {
        d->filterActive = false;
        d->filterIndex = -1;
        return;
    }
    TField* f = FindField(d->filterField);
    if (f == nullptr) {
        throw EDatabaseError(QStringLiteral("Filter field '%1' not found").arg(d->filterField));
    }
    d->filterIndex = f->Index();
    d->filterActive = true;
}

void TClientDataSet::SetIndexFieldNames(const QString& names)
{
    if (Active()) {
        CheckBrowseMode();
    }
    const QString previous = m_indexFieldNames;
    m_indexFieldNames = names;
    if (!Active()) {
        return;
    }
    try {
        resolveIndex();
    } catch (...) {
        // The name goes back to the old one, so it still agrees with the index fields that
        // resolveIndex left alone.
        m_indexFieldNames = previous;
        throw;
    }
    // Sorting moves rows, so the current row is remembered by its id and looked up again
    // afterwards. Ids start at 1, which leaves 0 free to mean that there is no row to return to.
    const int curPhys = d->cur >= 0 ? d->viewPhys(d->cur) : -1;
    const quint64 curId = curPhys >= 0 ? d->ids.at(curPhys) : 0;
    d->sortRows();
    // Clearing the index does not move any row, so the order known before still holds and stays
    // usable for searches.
    if (!d->indexFields.isEmpty()) {
        d->orderFields = d->indexFields;
    }
    // The positions recorded in the feed are those of the old order. A new lineage makes Locate
    // indexes and copies of this set start over instead of replaying them.
    d->resetFeed();
    d->copy = CopyState{};
    d->recomputeVisible();
    const int p = curId != 0 ? d->physOfId(curId) : -1;
    placeCursor(p >= 0 ? d->visibleOfPhys(p) : 0);
    linksDataSetChanged();
}

void TClientDataSet::SetFilter(const QString& filter)
{
    // The condition is parsed into locals and the members are set only after the checks, so a
    // rejected filter leaves the previous one in force.
    QString field;
    double value = 0;
    std::optional<QString> quoted;
    const QString text = filter.trimmed();
    if (!text.isEmpty()) {
        // Group 2 takes a plain decimal number, as in CODE = 12.5; exponents such as 1e3 are
        // refused. Group 3 takes quoted text in which a doubled quote stands for one, so 'it''s'
        // is read as it's.
        static const QRegularExpression re(
            QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(?:([-+]?\d+(?:\.\d+)?)|'((?:[^']|'')*)')$)"));
        const auto m = re.match(text);
        if (!m.hasMatch()) {
            throw EDatabaseError(
                QStringLiteral("Unsupported filter '%1': expected FIELD = number or FIELD = 'text'").arg(filter));
        }
        field = m.captured(1);
        // Asks whether the quoted group took part at all, not whether it holds text, so that FIELD
        // = '' is still a text condition.
        if (m.capturedStart(3) >= 0) {
            quoted = m.captured(3).replace(QStringLiteral("''"), QStringLiteral("'"));
        } else {
            value = QLocale::c().toDouble(m.captured(2));
        }
        // Before the set has fields the name cannot be checked; resolveFilter does it once the
        // filter is applied.
        if (!m_fields.empty() && FindField(field) == nullptr) {
            throw EDatabaseError(QStringLiteral("Filter field '%1' not found").arg(field));
        }
    }
    if (Active() && m_filtered) {
        CheckBrowseMode();
    }
    m_filter = filter;
    d->filterField = field;
    d->filterValue = value;
    d->filterText = quoted;
    // On a closed or unfiltered set the condition is just stored, and takes effect when
    // resolveFilter next runs with filtering on.
    if (Active() && m_filtered) {
        resolveFilter();
        rebuildView();
        linksDataSetChanged();
        fire(AfterScroll);
    }
}

void TClientDataSet::SetFiltered(bool on)
{
    if (on == m_filtered) {
        return;
    }
    if (Active()) {
        CheckBrowseMode();
    }
    m_filtered = on;
    if (!Active()) {
        return;
    }
    try {
        resolveFilter();
    } catch (...) {
        // An unknown filter field throws; the flag is turned back so it does not claim a filter
        // that was never applied.
        m_filtered = !on;
        throw;
    }
    rebuildView();
    linksDataSetChanged();
    fire(AfterScroll);
}

// ---- data packets -----------------------------------------------------------------------

namespace {

// Column of each of our fields in a packet that holds the same fields in another order,
// with values that need no conversion (same kinds, texts no longer than ours). Empty when
// the packet is not such a layout.
QVector<int> sameFieldsReordered(const TFieldDefs& ours, const TDataPacket& packet)
{
    // With our fields A, B, C and a packet laid out C, A, B the result is 1, 2, 0: A is read from
    // column 1, B from 2 and C from 0.
    const TFieldDefs& theirs = packet.fields();
    if (theirs.size() != ours.size()) {
        return {};
    }
    QVector<int> col(ours.size(), -1);
    QVector<bool> taken(theirs.size(), false);
    for (int i = 0; i < ours.size(); ++i) {
        const int j = packet.fieldIndex(ours.at(i).name);
        // `taken` keeps two of our fields from being mapped to one packet column. A packet text
        // field declared longer than ours is refused, because its values might have to be cut.
        if (j < 0 || taken.at(j) || theirs.at(j).type != ours.at(i).type
            || (ours.at(i).type == TFieldType::String && theirs.at(j).size > ours.at(i).size)) {
            return {};
        }
        taken[j] = true;
        col[i] = j;
    }
    return col;
}

} // namespace

void TClientDataSet::SetData(const TDataPacket& packet)
{
    // When replayCopy reports that it has dealt with the packet, nothing is loaded in full and the
    // rows are not replaced.
    if (!m_fields.empty() && replayCopy(packet)) {
        return;
    }
    if (m_fields.empty()) {
        for (const TFieldDef& def : packet.fields()) {
            AddField(def.name, def.type, def.size);
        }
    }
    const int n = d->defs.size();
    BlockVector<TRow> rows;
    QVector<int> col;
    bool keptAsCame = true;
    if (packet.fields() == d->defs) {
        rows = packet.rowBlocks(); // shared when they are a set's: values of our layout are trusted
    } else if (!(col = sameFieldsReordered(d->defs, packet)).isEmpty()) {
        rows = packet.rowBlocks(); // shared as well, read through the column map
    } else {
        keptAsCame = false;
        QVector<int> source(n);
        for (int i = 0; i < n; ++i) {
            // Negative for a field the packet lacks; its cells then stay null. Packet fields
            // unknown to this set are dropped.
            source[i] = packet.fieldIndex(d->defs.at(i).name);
        }
        // Another layout: rebuild each row, converting values to the set's kinds.
        QVector<TRow> rebuilt;
        rebuilt.reserve(packet.rows().size());
        for (const TRow& in : packet.rows()) {
            TRow out(n);
            for (int i = 0; i < n; ++i) {
                if (source[i] >= 0 && source[i] < in.size()) {
                    const TFieldDef& def = d->defs.at(i);
                    const QVariant& v = in.at(source[i]);
                    // A text longer than our field is cut, as a write of the field would.
                    const bool tooLong = def.type == TFieldType::String && def.size > 0
                                         && v.metaType().id() == QMetaType::QString && v.toString().size() > def.size;
                    // A value already of the right kind and length is taken over as it is; only
                    // the others pay for a conversion.
                    out[i] = storedAs(v, def.type) && !tooLong ? v : detail::toKind(def, v);
                }
            }
            rebuilt.append(std::move(out));
        }
        rows = BlockVector<TRow>::fromVector(rebuilt);
    }
    // Both calls throw on an unknown field, so they run while the old rows are still in place.
    resolveIndex();
    resolveFilter();

    // Has to precede the swap, as a pending edit refers to positions in the old rows.
    discardEdit();
    d->rows = std::move(rows);
    // Must be in place before sortRows, which reads the new rows through this map.
    d->col = std::move(col);
    // Ids go on counting and are not reused: if nextId is 1, three rows get 1, 2, 3 and the next
    // load begins at 4. An id remembered from the old rows therefore cannot hit a new one.
    const quint64 firstId = d->nextId;
    d->ids = BlockVector<quint64>::generate(d->rows.size(), [firstId](int i) { return firstId + i; });
    d->nextId += d->rows.size();
    d->clearLog();
    d->sortRows();
    d->orderFields = d->indexFields;
    if (d->orderFields.isEmpty() && keptAsCame && packet.origin()) {
        // Kept in the source's order: searches by identity can use it.
        for (const QString& name : packet.origin()->orderFields) {
            // The source's order is carried over by name, since field positions may differ between
            // the sets. If one name is missing here the whole order is given up, and physOfRow
            // falls back to its scan.
            TField* f = FindField(name);
            if (f == nullptr) {
                d->orderFields.clear();
                break;
            }
            d->orderFields.append(f->Index());
        }
    }
    // The new lineage has to start before rememberCopy runs, because the copy state notes the
    // lineage and version of our own rows as this load leaves them.
    d->resetFeed();
    rememberCopy(packet, keptAsCame);
    rebuildView();
    setState(TDataSetState::Browse);
    linksDataSetChanged();
    fire(AfterScroll);
}

// ---- navigation -------------------------------------------------------------------------

void TClientDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    placeCursor(0);
    m_bof = true;
    // Linked sets are notified before AfterScroll, so a handler runs after them. The other moves
    // keep the same order.
    linksDataSetChanged();
    fire(AfterScroll);
}

void TClientDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    placeCursor(d->viewCount() - 1);
    m_eof = true;
    linksDataSetChanged();
    fire(AfterScroll);
}

void TClientDataSet::Next()
{
    checkActive();
    CheckBrowseMode();
    const int count = d->viewCount();
    // On the last row the cursor stays and only m_eof is set, without scroll events. With three
    // rows, two calls from the first reach the last row with m_eof still false, and the third sets
    // it, so a loop that runs until the end handles the last row too.
    if (count == 0 || d->cur >= count - 1) {
        m_eof = true;
        return;
    }
    fire(BeforeScroll);
    ++d->cur;
    m_eof = false;
    m_bof = false;
    linksDataSetChanged();
    fire(AfterScroll);
}

void TClientDataSet::Prior()
{
    checkActive();
    CheckBrowseMode();
    // The mirror of Next: stepping onto the first row leaves m_bof false, and only a further call
    // sets it. A cursor of -1 is covered as well.
    if (d->viewCount() == 0 || d->cur <= 0) {
        m_bof = true;
        return;
    }
    fire(BeforeScroll);
    --d->cur;
    m_eof = false;
    m_bof = false;
    linksDataSetChanged();
    fire(AfterScroll);
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    // Record numbers start at 1. A number out of range is ignored rather than clamped or refused,
    // and asking for the current row does nothing, so moveTo is not called.
    if (recNo < 1 || recNo > d->viewCount() || recNo - 1 == d->cur) {
        return;
    }
    moveTo(recNo - 1);
}

} // namespace classlib
