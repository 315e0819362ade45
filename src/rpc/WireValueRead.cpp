/*
 * Builds QVariants from a parsed JSON document and checks its shape strictly on the way. read()
 * dispatches on the JSON type; an object must be one of three wrappers, and packets and deltas
 * share the readers of the field list and of rows. Element types are tested before the unchecked
 * value_unsafe() accessors are used, an order that any change has to keep. Texts are views into
 * the parsed document, which must stay alive and unchanged until read() returns. The first problem
 * raises an error, so no partial value is returned.
 */
#include "WireValue.h"

#include "DataPacket.h"
#include "DateText.h"
#include "RpcError.h"

#include <QSet>
#include <cmath>

namespace rpc::wire {

namespace {

using classlib::TFieldDef;
using classlib::TFieldDefs;
using classlib::TFieldType;
using simdjson::dom::element;
using simdjson::dom::element_type;

[[noreturn]] void invalid(const QString& text)
{
    throw RpcError(InvalidParams, text);
}

QString typeName(TFieldType t)
{
    switch (t) {
    case TFieldType::String:
        return QStringLiteral("string");
    case TFieldType::DateTime:
        return QStringLiteral("datetime");
    case TFieldType::Float:
        return QStringLiteral("float");
    }
    return QStringLiteral("string");
}

// The parser sorts numbers into three types: 5 is INT64, 5.0 is DOUBLE, and UINT64 is for integers
// too large for INT64. The protocol makes no difference between them.
bool isNumber(const element& e)
{
    const element_type t = e.type();
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

// Call only when isNumber() holds: the default branch takes the element for a double unchecked.
// Integers beyond 2^53 are rounded.
double numberOf(const element& e)
{
    switch (e.type()) {
    case element_type::INT64:
        return double(e.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(e.get_uint64().value_unsafe());
    default:
        return e.get_double().value_unsafe();
    }
}

// The element must be a string. The view owns nothing and is valid only as long as the document.
std::string_view textOf(const element& e)
{
    return e.get_string().value_unsafe();
}

// Reports a missing key first, then any key in neither list. Once it returns, findMember() cannot
// give null for a required key, which is why callers dereference those results without a test.
void requireKeys(const JsonMembers& ms, std::initializer_list<const char*> required,
                 std::initializer_list<const char*> optional, const QString& what)
{
    for (const char* k : required) {
        if (findMember(ms, k) == nullptr) {
            invalid(QStringLiteral("%1 lacks \"%2\"").arg(what, QLatin1String(k)));
        }
    }
    for (const auto& m : ms) {
        const auto known = [&](std::initializer_list<const char*> keys) {
            return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return m.key == k; });
        };
        if (!known(required) && !known(optional)) {
            invalid(QStringLiteral("%1 has an unknown member \"%2\"").arg(what, toQString(m.key)));
        }
    }
}

// A member's text for a message: the string itself, or nothing for another value.
QString textAt(const element* e)
{
    return e != nullptr && e->type() == element_type::STRING ? toQString(textOf(*e)) : QString();
}

// An empty array is accepted and gives a packet without columns.
TFieldDefs readFields(const element& in)
{
    if (in.type() != element_type::ARRAY) {
        invalid(QStringLiteral("\"fields\" must be an array, not %1").arg(kindName(in)));
    }
    TFieldDefs out;
    QSet<QString> seen;
    const simdjson::dom::array items = in.get_array().value_unsafe();
    for (const element field : items) {
        if (field.type() != element_type::OBJECT) {
            invalid(QStringLiteral("A field must be an object, not %1").arg(kindName(field)));
        }
        const JsonMembers ms = membersOf(field);
        requireKeys(ms, {"name", "type"}, {"size"}, QStringLiteral("Field"));
        TFieldDef f;
        const element* name = findMember(ms, "name");
        if (name->type() != element_type::STRING || textOf(*name).empty()) {
            invalid(QStringLiteral("A field name must be a non-empty string"));
        }
        f.name = toQString(textOf(*name));
        // Names are compared without regard to case, so "Id" and "ID" count as the same field,
        // while the field keeps its original spelling.
        const QString upper = f.name.toUpper();
        if (seen.contains(upper)) {
            invalid(QStringLiteral("Field \"%1\" appears twice").arg(f.name));
        }
        seen.insert(upper);
        // A type that is not a string becomes an empty text here and ends in the unknown-type
        // error below.
        const QString type = textAt(findMember(ms, "type"));
        if (type == QLatin1String("string")) {
            f.type = TFieldType::String;
        } else if (type == QLatin1String("datetime")) {
            f.type = TFieldType::DateTime;
        } else if (type == QLatin1String("float")) {
            f.type = TFieldType::Float;
        } else {
            invalid(QStringLiteral("Field \"%1\" has an unknown type \"%2\"").arg(f.name, type));
        }
        // A size is allowed on a field of any type; when absent, the default of TFieldDef stays.
        if (const element* size = findMember(ms, "size")) {
            // The -1 sends a non-number into the same refusal as a negative size. Thus 12 and 12.0
            // pass, while 12.5 and "12" do not. The upper limit keeps the cast to int within
            // range.
            const double s = isNumber(*size) ? numberOf(*size) : -1;
            if (s < 0 || s != std::floor(s) || s > 1e9) {
                invalid(QStringLiteral("Field \"%1\" has an invalid size").arg(f.name));
            }
            f.size = static_cast<int>(s);
        }
        out.append(f);
    }
    return out;
}

// The last value read in a column. Columns repeat values from row to row (company, kind,
// date); a repeat shares the string already made instead of allocating another. The text
// points into the parsed document, which outlives the reading.
struct ColumnCache {
    std::string_view text;
    QVariant value;
};

// Counted in UTF-8 bytes. A longer text is neither compared nor remembered, so the column's last
// short text stays cached across it.
constexpr size_t kCachedText = 64;

// Nothing is converted between kinds: a number in a String column and the text "1.5" in a Float
// column are both refused. A null fits any column and leaves the cache as it was.
QVariant readCell(const element& in, const TFieldDef& f, ColumnCache& cache)
{
    const element_type k = in.type();
    if (k == element_type::NULL_VALUE) {
        return {};
    }
    switch (f.type) {
    case TFieldType::String:
        if (k == element_type::STRING) {
            const std::string_view text = textOf(in);
            if (text.size() > kCachedText) {
                return toQString(text);
            }
            // The isValid() test marks a cache not used yet. Its text starts empty, so without the
            // test a first cell holding "" would look like a repeat and come back as null. For
            // "A", "A", "B" a string is made, shared, then made anew.
            if (!cache.value.isValid() || text != cache.text) {
                cache.text = text;
                cache.value = toQString(text);
            }
            return cache.value;
        }
        break;
    case TFieldType::DateTime:
        if (k == element_type::STRING) {
            const std::string_view text = textOf(in);
            if (!cache.value.isValid() || text != cache.text) {
                // The cell holds a day count, not a QDateTime; this is the form writeCell turns
                // back into text. A repeated date skips the parsing as well.
                cache.value = datetext::dayCountOf(text.data(), qsizetype(text.size()));
                cache.text = text;
            }
            return cache.value;
        }
        break;
    case TFieldType::Float:
        if (isNumber(in)) {
            return numberOf(in);
        }
        break;
    }
    invalid(QStringLiteral("Field \"%1\" (%2) cannot hold a %3").arg(f.name, typeName(f.type), kindName(in)));
}

using ColumnCaches = QVarLengthArray<ColumnCache, 16>;

// A row of the wrong length is reported as such, whatever its values hold.
classlib::TRow readRow(const element& in, const TFieldDefs& fields, ColumnCaches& caches)
{
    if (in.type() != element_type::ARRAY) {
        invalid(QStringLiteral("A row must be an array, not %1").arg(kindName(in)));
    }
    const simdjson::dom::array values = in.get_array().value_unsafe();
    const qsizetype n = fields.size();
    const qsizetype count = qsizetype(values.size());
    if (count != n) {
        invalid(QStringLiteral("A row has %1 values for %2 fields").arg(count).arg(n));
    }
    classlib::TRow row(n);
    QVariant* cells = row.data();
    qsizetype i = 0;
    // The count check above keeps i within the row and the fields, and within the caches too, as
    // both callers create one cache per field.
    for (const element value : values) {
        cells[i] = readCell(value, fields[i], caches[i]);
        ++i;
    }
    return row;
}

// The fields are copies, but rows is only a handle into the parsed document and must not outlive
// it.
struct Body {
    TFieldDefs fields;
    simdjson::dom::array rows;
};

// Reads the part packets and deltas have in common. The rows are checked only for being an array;
// what each must look like is left to the caller.
Body readBody(const element& in, const QString& what)
{
    if (in.type() != element_type::OBJECT) {
        invalid(QStringLiteral("%1 must be an object, not %2").arg(what, kindName(in)));
    }
    const JsonMembers ms = membersOf(in);
    requireKeys(ms, {"fields", "rows"}, {}, what);
    const element* rows = findMember(ms, "rows");
    if (rows->type() != element_type::ARRAY) {
        invalid(QStringLiteral("%1 \"rows\" must be an array").arg(what));
    }
    Body b;
    b.fields = readFields(*findMember(ms, "fields"));
    b.rows = rows->get_array().value_unsafe();
    return b;
}

QVariant readPacket(const element& in)
{
    const Body b = readBody(in, QStringLiteral("$packet"));
    // One cache per column, kept across all the rows, since repeats occur down a column and not
    // along a row.
    ColumnCaches caches(b.fields.size());
    QVector<classlib::TRow> rows;
    rows.reserve(qsizetype(b.rows.size()));
    for (const element row : b.rows) {
        rows.append(readRow(row, b.fields, caches));
    }
    return QVariant::fromValue(classlib::TDataPacket(b.fields, std::move(rows)));
}

QVariant readDelta(const element& in)
{
    using Op = classlib::TDeltaRow::Op;
    const Body b = readBody(in, QStringLiteral("$delta"));
    // Old and new images go through the same caches, so a short text left unchanged by an update
    // is made once and shared by both.
    ColumnCaches caches(b.fields.size());
    QVector<classlib::TDeltaRow> rows;
    for (const element item : b.rows) {
        if (item.type() != element_type::OBJECT) {
            invalid(QStringLiteral("A delta row must be an object, not %1").arg(kindName(item)));
        }
        const JsonMembers ms = membersOf(item);
        // Read before the keys are checked, because the op decides which keys are allowed. A
        // missing op, or one that is not a string, gives an empty text and is reported as unknown.
        const QString op = textAt(findMember(ms, "op"));
        classlib::TDeltaRow r;
        // Dereferences the lookup directly, so it may be called only after requireKeys() has
        // confirmed the key.
        auto rowAt = [&](const char* key) { return readRow(*findMember(ms, key), b.fields, caches); };
        if (op == QLatin1String("insert")) {
            requireKeys(ms, {"op", "new"}, {}, QStringLiteral("An insert row"));
            r.op = Op::Insert;
            r.newValues = rowAt("new");
        } else if (op == QLatin1String("update")) {
            requireKeys(ms, {"op", "old", "new"}, {}, QStringLiteral("An update row"));
            r.op = Op::Update;
            r.oldValues = rowAt("old");
            r.newValues = rowAt("new");
        } else if (op == QLatin1String("delete")) {
            requireKeys(ms, {"op", "old"}, {}, QStringLiteral("A delete row"));
            r.op = Op::Delete;
            r.oldValues = rowAt("old");
        } else {
            invalid(QStringLiteral("A delta row has an unknown op \"%1\"").arg(op));
        }
        rows.append(std::move(r));
    }
    return QVariant::fromValue(classlib::TDelta(b.fields, std::move(rows)));
}

// A wrapper must be the object's only member: {"$date":"...","x":1} is refused, as is {}.
QVariant readObject(const element& in)
{
    const JsonMembers ms = membersOf(in);
    if (ms.size() == 1 && ms[0].key == "$date") {
        const element& value = ms[0].value;
        if (value.type() != element_type::STRING) {
            invalid(QStringLiteral("\"$date\" must be a string, not %1").arg(kindName(value)));
        }
        const std::string_view text = textOf(value);
        QDate date;
        QTime time;
        bool dateOnly = false;
        datetext::parse(text.data(), qsizetype(text.size()), &date, &time, &dateOnly);
        // The text decides the type: a date without a time gives a QDate, anything else a
        // QDateTime.
        return dateOnly ? QVariant(date) : QVariant(QDateTime(date, time));
    }
    if (ms.size() == 1 && ms[0].key == "$packet") {
        return readPacket(ms[0].value);
    }
    if (ms.size() == 1 && ms[0].key == "$delta") {
        return readDelta(ms[0].value);
    }
    invalid(QStringLiteral("Unknown object value: expected one of $date, $packet, $delta"));
}

} // namespace

// Numbers of any spelling come back as double, so an int sent by the other end does not return as
// an int. Arrays are read recursively into a QVariantList.
QVariant read(const element& in)
{
    switch (in.type()) {
    case element_type::NULL_VALUE:
        return {};
    case element_type::BOOL:
        return in.get_bool().value_unsafe();
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
        return numberOf(in);
    case element_type::STRING:
        return toQString(textOf(in));
    case element_type::ARRAY: {
        QVariantList out;
        const simdjson::dom::array items = in.get_array().value_unsafe();
        for (const element item : items) {
            out.append(read(item));
        }
        return out;
    }
    case element_type::OBJECT:
        return readObject(in);
    }
    invalid(QStringLiteral("Missing value"));
}

} // namespace rpc::wire
