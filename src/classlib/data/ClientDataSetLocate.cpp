// Locate of TClientDataSet: a scan of the visible rows, or, for a key list searched again
// within the same rows, an index kept current through the row feed.
#include "ClientDataSetImpl.h"
#include "ValueConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace classlib {

using detail::numberOf;

namespace {

// Key lists indexed at once; the least recently built goes first.
constexpr size_t kMaxIndexes = 4;

bool isNullValue(const QVariant& v)
{
    return !v.isValid();
}

// Turns the searched value into the form the field's kind compares: text for String fields, a
// double for Float and DateTime fields (dates as day numbers). Doing it once here means keyMatches
// converts only the row's side for each row.
LocateKey makeKey(const TFieldDef& def, int field, const QVariant& value)
{
    LocateKey k;
    k.field = field;
    k.type = def.type;
    if (def.type == TFieldType::String) {
        // A text field reads a null as the empty text (AsString), so both match either one.
        k.text = isNullValue(value) ? QString() : value.toString();
        return k;
    }
    k.null = isNullValue(value);
    if (k.null) {
        return k;
    }
    const int id = value.metaType().id();
    if (id == QMetaType::QString) {
        const QString s = value.toString();
        bool ok =
            def.type == TFieldType::DateTime ? detail::parseDateText(s, k.number) : detail::parseNumberC(s, k.number);
        // Text that does not parse as a date is tried again as a plain number, so a day count
        // written as text also works for a DateTime field.
        if (!ok && def.type == TFieldType::DateTime) {
            ok = detail::parseNumberC(s, k.number);
        }
        // Blank text turns into a null key and finds null cells. Other unreadable text leaves NaN,
        // which compares unequal to every number, so the search finds nothing instead of failing.
        if (!ok) {
            k.null = s.trimmed().isEmpty();
            k.number = std::nan("");
        }
        return k;
    }
    if (id == QMetaType::QDate) {
        k.number = dateToDays(value.toDate());
    } else if (id == QMetaType::QDateTime) {
        k.number = dateTimeToDays(value.toDateTime());
    } else {
        k.number = value.toDouble();
    }
    return k;
}

// The final word on a match for both the scan and the index. The partial flag affects text fields
// only; numbers and dates are compared whole, and a null key there matches only a null cell.
bool keyMatches(const LocateKey& k, const QVariant& v, Qt::CaseSensitivity cs, bool partial)
{
    const bool vnull = isNullValue(v);
    if (k.type == TFieldType::String) {
        auto matches = [&](const QString& s) {
            return partial ? s.startsWith(k.text, cs) : s.compare(k.text, cs) == 0;
        };
        if (vnull) {
            return matches(QString());
        }
        if (v.metaType().id() == QMetaType::QString) {
            return matches(*static_cast<const QString*>(v.constData()));
        }
        return matches(v.toString());
    }
    if (k.null || vnull) {
        return k.null && vnull;
    }
    const double x = numberOf(v);
    if (k.type == TFieldType::DateTime) {
        return std::fabs(x - k.number) < 1e-8; // a millisecond is ~1.2e-8 days
    }
    return x == k.number;
}

// ---- index keys ---------------------------------------------------------------------------
// Texts case folded and numbers by their bits: rows equal under any Locate share a key, so
// each candidate of a key is checked the way the scan would. Dates match within a tolerance
// and are left to that check.

void appendNumber(QString& key, double x)
{
    if (x == 0) {
        x = 0; // -0 equals 0
    }
    quint64 bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    key += QString::number(bits, 36);
}

// Each field ends with a separator, so the texts "ab", "c" and "a", "bc" give different keys. A
// null text adds nothing, the same as an empty one, and a date adds only its separator, so rows
// that differ just in a date share a bucket. Two unlike rows sharing a key do no harm, because
// indexedFind checks each candidate with keyMatches.
QString rowKey(const TFieldDefs& defs, const QVector<int>& fields, const TRow& fieldOrder)
{
    QString key;
    for (int f : fields) {
        const QVariant& v = cellOf(fieldOrder, f);
        switch (defs.at(f).type) {
        case TFieldType::String:
            if (!isNullValue(v)) {
                key += v.toString().toCaseFolded();
            }
            break;
        case TFieldType::Float:
            if (isNullValue(v)) {
                key += QLatin1Char('n');
            } else if (std::isnan(numberOf(v))) {
                key += QLatin1Char('x'); // matches no key
            } else {
                appendNumber(key, numberOf(v));
            }
            break;
        case TFieldType::DateTime:
            break;
        }
        key += QChar(0x1f);
    }
    return key;
}

// The key searched for; false when no row can match (a number key that is not a number).
bool searchKey(const std::vector<LocateKey>& keys, QString* key)
{
    for (const LocateKey& k : keys) {
        switch (k.type) {
        case TFieldType::String:
            *key += k.text.toCaseFolded();
            break;
        case TFieldType::Float:
            if (k.null) {
                *key += QLatin1Char('n');
            } else if (std::isnan(k.number)) {
                return false;
            } else {
                appendNumber(*key, k.number);
            }
            break;
        case TFieldType::DateTime:
            break;
        }
        *key += QChar(0x1f);
    }
    return true;
}

// The key is stored beside the row so removeRow can find the bucket later without knowing the
// values the row had when it was added.
void addRow(LocateIndex& index, const TFieldDefs& defs, quint64 id, const TRow& fieldOrder)
{
    QString key = rowKey(defs, index.fields, fieldOrder);
    index.rowsOfKey[key].append(id);
    index.keyOfRow.insert(id, {std::move(key), fieldOrder});
}

// An unknown id is ignored, which lets the replay in indexedFind call this for inserted rows as
// well as for updated and deleted ones.
void removeRow(LocateIndex& index, quint64 id)
{
    const auto it = index.keyOfRow.find(id);
    if (it == index.keyOfRow.end()) {
        return;
    }
    const auto bucket = index.rowsOfKey.find(it->first);
    if (bucket != index.rowsOfKey.end()) {
        bucket->removeOne(id);
        if (bucket->isEmpty()) {
            index.rowsOfKey.erase(bucket);
        }
    }
    index.keyOfRow.erase(it);
}

} // namespace

// Stored position of a row known by its identity and values: a binary search where the
// rows' order is known, else a scan of the identities.
int TClientDataSet::Impl::physOfRow(quint64 id, const TRow& fieldOrder) const
{
    // Finds the first stored row not below the given one, then walks the rows equal in the order
    // fields until the identity fits. The rows must really be sorted by orderFields; if the walk
    // does not meet the id, the scan of all identities below still decides.
    if (!orderFields.isEmpty()) {
        int lo = 0;
        int hi = rows.size();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (compareToStored(fieldOrder, rows.at(mid)) > 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        for (int p = lo; p < rows.size() && compareToStored(fieldOrder, rows.at(p)) == 0; ++p) {
            if (ids.at(p) == id) {
                return p;
            }
        }
    }
    return physOfId(id);
}

// A true result is final, with *phys at -1 meaning no visible row matches. False means only that
// the caller has to scan.
bool TClientDataSet::Impl::indexedFind(const std::vector<LocateKey>& keys, Qt::CaseSensitivity cs, int* phys)
{
    QVector<int> fields;
    fields.reserve(static_cast<int>(keys.size()));
    for (const LocateKey& k : keys) {
        fields.append(k.field);
    }
    // The order of the fields counts: searches on A;B and on B;A keep separate indexes.
    auto it = std::find_if(indexes.begin(), indexes.end(), [&](const LocateIndex& i) { return i.fields == fields; });
    if (it == indexes.end()) {
        if (indexes.size() >= kMaxIndexes) {
            // Both the erase and the push_back below can invalidate iterators, so `it` is taken
            // afresh afterwards.
            indexes.erase(indexes.begin());
        }
        LocateIndex fresh;
        fresh.fields = fields;
        indexes.push_back(std::move(fresh));
        it = indexes.end() - 1;
    }
    LocateIndex& index = *it;
    // Versions are comparable only within one lineage. After the rows were replaced as a whole the
    // old entries are worthless, and the count of uses restarts, so the first search in the new
    // rows is a scan again.
    if (index.lineage != feed->lineage) {
        index.lineage = feed->lineage;
        index.uses = 0;
        index.built = false;
        index.rowsOfKey.clear();
        index.keyOfRow.clear();
    }
    // A key list searched once is scanned; searched again in the same rows, it is indexed.
    if (!index.built && ++index.uses < 2) {
        return false;
    }
    // With the index at version 7 and the feed at 10, the loop reads after(7), after(8) and
    // after(9), which are changes 8, 9 and 10. This needs at least three changes still kept;
    // otherwise the index is rebuilt below.
    if (index.built && index.version != feed->version && feed->reaches(index.lineage, index.version)) {
        for (quint64 v = index.version; v < feed->version; ++v) {
            const FedChange& c = feed->after(v);
            // Taking the old entry out first covers all three operations: an update loses its
            // former key, a delete is done, and an insert has nothing to remove.
            removeRow(index, c.id);
            if (c.change.op != TDeltaRow::Op::Delete) {
                addRow(index, defs, c.id, c.change.newValues);
            }
        }
    } else if (!index.built || index.version != feed->version) {
        // Reads every row, either for the first build or because the feed no longer reaches back
        // to the index's version. Rows are put in field order, so the index does not depend on the
        // column map.
        index.rowsOfKey.clear();
        index.keyOfRow.clear();
        for (int p = 0; p < rows.size(); ++p) {
            addRow(index, defs, ids.at(p), inFieldOrder(rows.at(p)));
        }
        index.built = true;
    }
    index.version = feed->version;

    *phys = -1;
    QString key;
    if (!searchKey(keys, &key)) {
        return true;
    }
    const auto bucket = index.rowsOfKey.constFind(key);
    if (bucket == index.rowsOfKey.cend()) {
        return true;
    }
    for (quint64 id : *bucket) {
        // value() returns a temporary pair; binding a reference to its member keeps the whole pair
        // alive for this pass of the loop.
        const TRow& row = index.keyOfRow.value(id).second;
        const bool all = std::all_of(keys.begin(), keys.end(), [&](const LocateKey& k) {
            // Needed even though the key fits: keys are case folded, so a case-sensitive search
            // for "abc" also gets the bucket's "ABC", and dates are not part of the key at all.
            return keyMatches(k, cellOf(row, k.field), cs, false);
        });
        if (!all) {
            continue;
        }
        const int p = physOfRow(id, row);
        // Ids stand in a bucket in the order they were added, not by position, so the lowest
        // position is sought among all of them. Visible rows keep the stored order, so this is the
        // row a scan would meet first.
        if (p >= 0 && (*phys < 0 || p < *phys) && (!filterActive || visibleOfPhys(p) >= 0)) {
            *phys = p;
        }
    }
    return true;
}

// The number of names and values must agree, and at least one name is needed, or an exception is
// thrown. moveTo is called only for a match.
bool TClientDataSet::Locate(const QString& keyFields, const QVariantList& values, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QStringList names = splitFieldNames(keyFields);
    if (names.isEmpty() || names.size() != values.size()) {
        throw EDatabaseError(
            QStringLiteral("Locate: %1 key fields for %2 values").arg(names.size()).arg(values.size()));
    }
    std::vector<LocateKey> keys;
    keys.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        TField* f = FieldByName(names.at(i));
        keys.push_back(makeKey(f->Def(), f->Index(), values.at(i)));
    }
    const Qt::CaseSensitivity cs =
        options.contains(TLocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.contains(TLocateOption::PartialKey);
    int phys = -1;
    // A prefix cannot be looked up by a hash of the whole text, so partial searches go straight to
    // the scan.
    if (!partial && d->indexedFind(keys, cs, &phys)) {
        if (phys < 0) {
            return false;
        }
        // indexedFind reports only rows that pass the filter, so this position exists in the view.
        moveTo(d->visibleOfPhys(phys));
        return true;
    }
    // Numbers first: cheaper to compare and usually the most selective.
    std::stable_sort(keys.begin(), keys.end(), [](const LocateKey& a, const LocateKey& b) {
        // True sorts above false, which puts the non-text keys in front. This has to come after
        // indexedFind, which recognises its index by the keys in the caller's order.
        return (a.type != TFieldType::String) > (b.type != TFieldType::String);
    });
    const int count = d->baseCount();
    for (int v = 0; v < count; ++v) {
        const TRow& row = d->rows.at(d->basePhys(v));
        bool all = true;
        for (const LocateKey& k : keys) {
            // Rows are read as stored here, so the field goes through colOf, whereas the index
            // holds rows already in field order.
            if (!keyMatches(k, cellOf(row, d->colOf(k.field)), cs, partial)) {
                all = false;
                break;
            }
        }
        if (all) {
            moveTo(v);
            return true;
        }
    }
    return false;
}

} // namespace classlib
