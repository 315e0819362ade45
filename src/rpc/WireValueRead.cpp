#include "WireValue.h"

#include "DataPacket.h"
#include "DateText.h"
#include "RpcError.h"

#include <QSet>
#include <QVarLengthArray>
#include <cmath>

namespace rpc::wire {

namespace {

using classlib::TFieldDef;
using classlib::TFieldDefs;
using classlib::TFieldType;
using Kind = JsonReader::Kind;

[[noreturn]] void invalid(const QString& text)
{
    throw RpcError(InvalidParams, text);
}

QString kindAt(JsonReader& in)
{
    return JsonReader::kindName(in.peek());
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

struct Member {
    QByteArray key;
    qsizetype pos;
};
using Members = QVarLengthArray<Member, 4>;

// The members of the object at the reader, each with the position of its value (a repeated
// name keeps its last value); leaves the reader after the object.
Members members(JsonReader& in)
{
    Members out;
    QByteArray key;
    in.enterObject();
    while (in.nextMember(key)) {
        in.peek();
        const qsizetype pos = in.pos();
        auto it = std::find_if(out.begin(), out.end(), [&](const Member& m) { return m.key == key; });
        if (it != out.end()) {
            it->pos = pos;
        } else {
            out.append(Member{key, pos});
        }
        in.skipValue();
    }
    return out;
}

qsizetype find(const Members& ms, const char* key)
{
    for (const auto& m : ms) {
        if (m.key == key) {
            return m.pos;
        }
    }
    return -1;
}

void requireKeys(const Members& ms, std::initializer_list<const char*> required, std::initializer_list<const char*> optional,
                 const QString& what)
{
    for (const char* k : required) {
        if (find(ms, k) < 0) {
            invalid(QStringLiteral("%1 lacks \"%2\"").arg(what, QLatin1String(k)));
        }
    }
    for (const auto& m : ms) {
        const auto known = [&](std::initializer_list<const char*> keys) {
            return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return m.key == k; });
        };
        if (!known(required) && !known(optional)) {
            invalid(QStringLiteral("%1 has an unknown member \"%2\"").arg(what, QString::fromUtf8(m.key)));
        }
    }
}

// A member's text for a message: the string itself, or the JSON of another value.
QString textAt(JsonReader& in, qsizetype pos)
{
    in.seek(pos);
    if (in.peek() == Kind::String) {
        return in.readString();
    }
    return {};
}

TFieldDefs readFields(JsonReader& in)
{
    if (in.peek() != Kind::Array) {
        invalid(QStringLiteral("\"fields\" must be an array, not %1").arg(kindAt(in)));
    }
    TFieldDefs out;
    QSet<QString> seen;
    in.enterArray();
    while (in.nextElement()) {
        if (in.peek() != Kind::Object) {
            invalid(QStringLiteral("A field must be an object, not %1").arg(kindAt(in)));
        }
        const Members ms = members(in);
        const qsizetype after = in.pos();
        requireKeys(ms, {"name", "type"}, {"size"}, QStringLiteral("Field"));
        TFieldDef f;
        in.seek(find(ms, "name"));
        if (in.peek() != Kind::String) {
            invalid(QStringLiteral("A field name must be a non-empty string"));
        }
        f.name = in.readString();
        if (f.name.isEmpty()) {
            invalid(QStringLiteral("A field name must be a non-empty string"));
        }
        const QString upper = f.name.toUpper();
        if (seen.contains(upper)) {
            invalid(QStringLiteral("Field \"%1\" appears twice").arg(f.name));
        }
        seen.insert(upper);
        const QString type = textAt(in, find(ms, "type"));
        if (type == QLatin1String("string")) {
            f.type = TFieldType::String;
        } else if (type == QLatin1String("datetime")) {
            f.type = TFieldType::DateTime;
        } else if (type == QLatin1String("float")) {
            f.type = TFieldType::Float;
        } else {
            invalid(QStringLiteral("Field \"%1\" has an unknown type \"%2\"").arg(f.name, type));
        }
        const qsizetype sizePos = find(ms, "size");
        if (sizePos >= 0) {
            in.seek(sizePos);
            const bool isNumber = in.peek() == Kind::Number;
            const double s = isNumber ? in.readNumber() : -1;
            if (!isNumber || s < 0 || s != std::floor(s) || s > 1e9) {
                invalid(QStringLiteral("Field \"%1\" has an invalid size").arg(f.name));
            }
            f.size = static_cast<int>(s);
        }
        out.append(f);
        in.seek(after);
    }
    return out;
}

// The last value read in a column. Columns repeat values from row to row (company, kind,
// date); a repeat shares the string already made instead of allocating another.
struct ColumnCache {
    QByteArray text;
    QVariant value;
};

QVariant readCell(JsonReader& in, const TFieldDef& f, QByteArray& scratch, ColumnCache& cache)
{
    const Kind k = in.peek();
    if (k == Kind::Null) {
        in.readNull();
        return {};
    }
    switch (f.type) {
    case TFieldType::String:
        if (k == Kind::String) {
            const qsizetype start = in.pos();
            const QByteArrayView text = in.readStringUtf8(scratch);
            if (text.size() <= 64 && cache.value.isValid() && text == cache.text) {
                return cache.value;
            }
            if (text.size() > 64 || text.data() == scratch.constData()) {
                // Long or escaped: decoded in full, not kept.
                in.seek(start);
                return in.readString();
            }
            cache.text = text.toByteArray();
            cache.value = QString::fromUtf8(text.data(), text.size());
            return cache.value;
        }
        break;
    case TFieldType::DateTime:
        if (k == Kind::String) {
            const QByteArrayView text = in.readStringUtf8(scratch);
            if (cache.value.isValid() && text == cache.text) {
                return cache.value;
            }
            const double days = datetext::dayCountOf(text.data(), text.size());
            cache.text = text.toByteArray();
            cache.value = days;
            return days;
        }
        break;
    case TFieldType::Float:
        if (k == Kind::Number) {
            return in.readNumber();
        }
        break;
    }
    invalid(QStringLiteral("Field \"%1\" (%2) cannot hold a %3").arg(f.name, typeName(f.type), JsonReader::kindName(k)));
}

qsizetype countElements(JsonReader& in, qsizetype arrayPos)
{
    in.seek(arrayPos);
    in.peek();
    in.enterArray();
    qsizetype n = 0;
    while (in.nextElement()) {
        in.skipValue();
        ++n;
    }
    return n;
}

[[noreturn]] void wrongLength(qsizetype values, qsizetype fields)
{
    invalid(QStringLiteral("A row has %1 values for %2 fields").arg(values).arg(fields));
}

using ColumnCaches = QVarLengthArray<ColumnCache, 16>;

classlib::TRow readRow(JsonReader& in, const TFieldDefs& fields, QByteArray& scratch, ColumnCaches& caches)
{
    if (in.peek() != Kind::Array) {
        invalid(QStringLiteral("A row must be an array, not %1").arg(kindAt(in)));
    }
    const qsizetype start = in.pos();
    const qsizetype n = fields.size();
    classlib::TRow row;
    row.reserve(n);
    in.enterArray();
    try {
        while (in.nextElement()) {
            if (row.size() == n) {
                wrongLength(countElements(in, start), n);
            }
            const qsizetype i = row.size();
            row.append(readCell(in, fields[i], scratch, caches[i]));
        }
    } catch (const RpcError&) {
        // A row of the wrong length is reported as such, whatever its values hold.
        const qsizetype count = countElements(in, start);
        if (count != n) {
            wrongLength(count, n);
        }
        throw;
    }
    if (row.size() != n) {
        wrongLength(row.size(), n);
    }
    return row;
}

struct Body {
    TFieldDefs fields;
    qsizetype rows;
};

Body readBody(JsonReader& in, const QString& what)
{
    if (in.peek() != Kind::Object) {
        invalid(QStringLiteral("%1 must be an object, not %2").arg(what, kindAt(in)));
    }
    const Members ms = members(in);
    requireKeys(ms, {"fields", "rows"}, {}, what);
    Body b;
    b.rows = find(ms, "rows");
    in.seek(b.rows);
    if (in.peek() != Kind::Array) {
        invalid(QStringLiteral("%1 \"rows\" must be an array").arg(what));
    }
    in.seek(find(ms, "fields"));
    b.fields = readFields(in);
    return b;
}

// The usual spelling, {"fields":[...],"rows":[...]} in that order, read in one pass; anything
// else, and any refusal, goes through the careful reading, which finds the first problem.
template <typename ReadRows>
QVariant readInOrder(JsonReader& in, ReadRows readRows, QVariant (*careful)(JsonReader&))
{
    const qsizetype start = in.pos();
    try {
        QByteArray key;
        if (in.peek() == Kind::Object) {
            in.enterObject();
            if (in.nextMember(key) && key == "fields" && in.peek() == Kind::Array) {
                const TFieldDefs fields = readFields(in);
                if (in.nextMember(key) && key == "rows" && in.peek() == Kind::Array) {
                    QVariant out = readRows(in, fields);
                    if (!in.nextMember(key)) {
                        return out;
                    }
                }
            }
        }
    } catch (const RpcError&) {
    }
    in.seek(start);
    return careful(in);
}

QVariant readPacketCarefully(JsonReader& in);
QVariant readDeltaCarefully(JsonReader& in);

QVariant readPacketRows(JsonReader& in, const TFieldDefs& fields)
{
    QByteArray scratch;
    ColumnCaches caches(fields.size());
    QVector<classlib::TRow> rows;
    in.enterArray();
    while (in.nextElement()) {
        rows.append(readRow(in, fields, scratch, caches));
    }
    return QVariant::fromValue(classlib::TDataPacket(fields, std::move(rows)));
}

QVariant readPacket(JsonReader& in)
{
    return readInOrder(in, readPacketRows, readPacketCarefully);
}

QVariant readPacketCarefully(JsonReader& in)
{
    const Body b = readBody(in, QStringLiteral("$packet"));
    in.seek(b.rows);
    in.peek();
    return readPacketRows(in, b.fields);
}

QVariant readDeltaRows(JsonReader& in, const TFieldDefs& fields);

QVariant readDelta(JsonReader& in)
{
    return readInOrder(in, readDeltaRows, readDeltaCarefully);
}

QVariant readDeltaCarefully(JsonReader& in)
{
    const Body b = readBody(in, QStringLiteral("$delta"));
    in.seek(b.rows);
    in.peek();
    return readDeltaRows(in, b.fields);
}

QVariant readDeltaRows(JsonReader& in, const TFieldDefs& fields)
{
    using Op = classlib::TDeltaRow::Op;
    QByteArray scratch;
    ColumnCaches caches(fields.size());
    QVector<classlib::TDeltaRow> rows;
    in.enterArray();
    while (in.nextElement()) {
        if (in.peek() != Kind::Object) {
            invalid(QStringLiteral("A delta row must be an object, not %1").arg(kindAt(in)));
        }
        const Members ms = members(in);
        const qsizetype after = in.pos();
        const qsizetype opPos = find(ms, "op");
        const QString op = opPos >= 0 ? textAt(in, opPos) : QString();
        classlib::TDeltaRow r;
        auto rowAt = [&](const char* key) {
            in.seek(find(ms, key));
            return readRow(in, fields, scratch, caches);
        };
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
        in.seek(after);
    }
    return QVariant::fromValue(classlib::TDelta(fields, std::move(rows)));
}

QVariant readObject(JsonReader& in)
{
    const Members ms = members(in);
    const qsizetype after = in.pos();
    QVariant out;
    if (ms.size() == 1 && ms[0].key == "$date") {
        in.seek(ms[0].pos);
        if (in.peek() != Kind::String) {
            invalid(QStringLiteral("\"$date\" must be a string, not %1").arg(kindAt(in)));
        }
        QByteArray scratch;
        const QByteArrayView text = in.readStringUtf8(scratch);
        QDate date;
        QTime time;
        bool dateOnly = false;
        datetext::parse(text.data(), text.size(), &date, &time, &dateOnly);
        out = dateOnly ? QVariant(date) : QVariant(QDateTime(date, time));
    } else if (ms.size() == 1 && ms[0].key == "$packet") {
        in.seek(ms[0].pos);
        out = readPacket(in);
    } else if (ms.size() == 1 && ms[0].key == "$delta") {
        in.seek(ms[0].pos);
        out = readDelta(in);
    } else {
        invalid(QStringLiteral("Unknown object value: expected one of $date, $packet, $delta"));
    }
    in.seek(after);
    return out;
}

} // namespace

QVariant read(JsonReader& in)
{
    switch (in.peek()) {
    case Kind::Null:
        in.readNull();
        return {};
    case Kind::Bool:
        return in.readBool();
    case Kind::Number:
        return in.readNumber();
    case Kind::String:
        return in.readString();
    case Kind::Array: {
        QVariantList out;
        in.enterArray();
        while (in.nextElement()) {
            out.append(read(in));
        }
        return out;
    }
    case Kind::Object:
        return readObject(in);
    case Kind::End:
        break;
    }
    invalid(QStringLiteral("Missing value"));
}

} // namespace rpc::wire
