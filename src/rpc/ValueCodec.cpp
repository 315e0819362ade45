#include "ValueCodec.h"

#include "RpcError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <cstdio>

namespace rpc {

namespace {

const QString kDate = QStringLiteral("$date");
const QString kPacket = QStringLiteral("$packet");
const QString kDelta = QStringLiteral("$delta");

[[noreturn]] void invalid(const QString& text)
{
    throw RpcError(InvalidParams, text);
}

// ---- dates ----
// Formatted and parsed by hand: QDateTime's own text routines consult the time zone on every
// call, which dominated the cost of large packets.

constexpr qint64 kMsPerDay = 86400000;

QString dateText(const QDate& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buf);
}

QString dateTimeText(const QDate& d, const QTime& t)
{
    if (t.msecsSinceStartOfDay() == 0) {
        return dateText(d);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                  t.second(), t.msec());
    return QString::fromLatin1(buf);
}

// Midnight collapses to the date form so a pure date keeps its short spelling.
QString dateTimeText(const QDateTime& dt)
{
    return dateTimeText(dt.date(), dt.time());
}

// A day count of the record set (whole days since 30 Dec 1899, time as the fraction).
QString dayCountText(double days)
{
    if (!std::isfinite(days)) {
        invalid(QStringLiteral("Date-time day count is not finite"));
    }
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        whole += 1;
        ms = 0;
    }
    return dateTimeText(classlib::daysToDate(whole), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool digits(const QString& s, int pos, int n, int* out)
{
    int v = 0;
    for (int i = pos; i < pos + n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        v = v * 10 + (c - u'0');
    }
    *out = v;
    return true;
}

// Accepts "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS" and "YYYY-MM-DDTHH:MM:SS.zzz"; anything else is refused.
void parseDateText(const QString& s, QDate* date, QTime* time, bool* dateOnly)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    bool ok = (s.size() == 10 || s.size() == 19 || s.size() == 23) && digits(s, 0, 4, &y) && s[4] == u'-' &&
              digits(s, 5, 2, &mo) && s[7] == u'-' && digits(s, 8, 2, &d);
    if (ok && s.size() > 10) {
        ok = s[10] == u'T' && digits(s, 11, 2, &h) && s[13] == u':' && digits(s, 14, 2, &mi) && s[16] == u':' &&
             digits(s, 17, 2, &se);
        if (ok && s.size() == 23) {
            ok = s[19] == u'.' && digits(s, 20, 3, &ms);
        }
    }
    if (ok) {
        *date = QDate(y, mo, d);
        *time = QTime(h, mi, se, ms);
        ok = date->isValid() && time->isValid();
    }
    if (!ok) {
        invalid(QStringLiteral("Invalid date \"%1\": expected YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS.zzz").arg(s));
    }
    *dateOnly = s.size() == 10;
}

double dayCountOf(const QString& s)
{
    QDate date;
    QTime time;
    bool dateOnly = false;
    parseDateText(s, &date, &time, &dateOnly);
    return classlib::dateToDays(date) + double(time.msecsSinceStartOfDay()) / double(kMsPerDay);
}

// ---- encoding ----

QJsonValue encodeNumber(double d)
{
    if (!std::isfinite(d)) {
        invalid(QStringLiteral("Number is not finite and cannot be encoded"));
    }
    return QJsonValue(d);
}

QString typeName(classlib::TFieldType t)
{
    switch (t) {
    case classlib::TFieldType::String:
        return QStringLiteral("string");
    case classlib::TFieldType::DateTime:
        return QStringLiteral("datetime");
    case classlib::TFieldType::Float:
        return QStringLiteral("float");
    }
    return QStringLiteral("string");
}

QJsonArray encodeFields(const classlib::TFieldDefs& fields)
{
    QJsonArray out;
    for (const auto& f : fields) {
        QJsonObject o{{QStringLiteral("name"), f.name}, {QStringLiteral("type"), typeName(f.type)}};
        if (f.type == classlib::TFieldType::String) {
            o.insert(QStringLiteral("size"), f.size);
        }
        out.append(o);
    }
    return out;
}

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QJsonValue encodeCell(const QVariant& v, const classlib::TFieldDef& f)
{
    if (!v.isValid() || v.isNull()) {
        return QJsonValue::Null;
    }
    switch (f.type) {
    case classlib::TFieldType::String:
        return v.toString();
    case classlib::TFieldType::DateTime:
        if (v.typeId() == QMetaType::QDate) {
            return v.toDate().isValid() ? QJsonValue(dateText(v.toDate())) : QJsonValue(QJsonValue::Null);
        }
        if (v.typeId() == QMetaType::QDateTime) {
            return v.toDateTime().isValid() ? QJsonValue(dateTimeText(v.toDateTime())) : QJsonValue(QJsonValue::Null);
        }
        if (isNumeric(v)) {
            return dayCountText(v.toDouble());
        }
        break;
    case classlib::TFieldType::Float:
        if (isNumeric(v)) {
            return encodeNumber(v.toDouble());
        }
        break;
    }
    invalid(QStringLiteral("Value of kind %1 does not fit field \"%2\" (%3)")
                .arg(QString::fromLatin1(v.metaType().name()), f.name, typeName(f.type)));
}

QJsonArray encodeRow(const classlib::TRow& row, const classlib::TFieldDefs& fields)
{
    if (row.size() != fields.size()) {
        invalid(QStringLiteral("Row has %1 values for %2 fields").arg(row.size()).arg(fields.size()));
    }
    QJsonArray out;
    for (int i = 0; i < row.size(); ++i) {
        out.append(encodeCell(row[i], fields[i]));
    }
    return out;
}

QJsonObject encodePacket(const classlib::TDataPacket& p)
{
    QJsonArray rows;
    for (const auto& r : p.rows()) {
        rows.append(encodeRow(r, p.fields()));
    }
    return {{kPacket, QJsonObject{{QStringLiteral("fields"), encodeFields(p.fields())}, {QStringLiteral("rows"), rows}}}};
}

QJsonObject encodeDelta(const classlib::TDelta& d)
{
    using Op = classlib::TDeltaRow::Op;
    QJsonArray rows;
    for (const auto& r : d.rows()) {
        QJsonObject o;
        switch (r.op) {
        case Op::Insert:
            o.insert(QStringLiteral("op"), QStringLiteral("insert"));
            o.insert(QStringLiteral("new"), encodeRow(r.newValues, d.fields()));
            break;
        case Op::Update:
            o.insert(QStringLiteral("op"), QStringLiteral("update"));
            o.insert(QStringLiteral("old"), encodeRow(r.oldValues, d.fields()));
            o.insert(QStringLiteral("new"), encodeRow(r.newValues, d.fields()));
            break;
        case Op::Delete:
            o.insert(QStringLiteral("op"), QStringLiteral("delete"));
            o.insert(QStringLiteral("old"), encodeRow(r.oldValues, d.fields()));
            break;
        }
        rows.append(o);
    }
    return {{kDelta, QJsonObject{{QStringLiteral("fields"), encodeFields(d.fields())}, {QStringLiteral("rows"), rows}}}};
}

// ---- decoding ----

QString jsonKind(const QJsonValue& j)
{
    switch (j.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

void requireKeys(const QJsonObject& o, const QStringList& required, const QStringList& optional, const QString& what)
{
    for (const auto& k : required) {
        if (!o.contains(k)) {
            invalid(QStringLiteral("%1 lacks \"%2\"").arg(what, k));
        }
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!required.contains(it.key()) && !optional.contains(it.key())) {
            invalid(QStringLiteral("%1 has an unknown member \"%2\"").arg(what, it.key()));
        }
    }
}

classlib::TFieldDefs decodeFields(const QJsonValue& j)
{
    if (!j.isArray()) {
        invalid(QStringLiteral("\"fields\" must be an array, not %1").arg(jsonKind(j)));
    }
    classlib::TFieldDefs out;
    QSet<QString> seen;
    for (const auto& fv : j.toArray()) {
        if (!fv.isObject()) {
            invalid(QStringLiteral("A field must be an object, not %1").arg(jsonKind(fv)));
        }
        const QJsonObject fo = fv.toObject();
        requireKeys(fo, {QStringLiteral("name"), QStringLiteral("type")}, {QStringLiteral("size")}, QStringLiteral("Field"));
        classlib::TFieldDef f;
        const QJsonValue name = fo.value(QStringLiteral("name"));
        if (!name.isString() || name.toString().isEmpty()) {
            invalid(QStringLiteral("A field name must be a non-empty string"));
        }
        f.name = name.toString();
        if (seen.contains(f.name.toUpper())) {
            invalid(QStringLiteral("Field \"%1\" appears twice").arg(f.name));
        }
        seen.insert(f.name.toUpper());
        const QString type = fo.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("string")) {
            f.type = classlib::TFieldType::String;
        } else if (type == QLatin1String("datetime")) {
            f.type = classlib::TFieldType::DateTime;
        } else if (type == QLatin1String("float")) {
            f.type = classlib::TFieldType::Float;
        } else {
            invalid(QStringLiteral("Field \"%1\" has an unknown type \"%2\"").arg(f.name, fo.value(QStringLiteral("type")).toVariant().toString()));
        }
        if (fo.contains(QStringLiteral("size"))) {
            const QJsonValue size = fo.value(QStringLiteral("size"));
            const double s = size.toDouble(-1);
            if (!size.isDouble() || s < 0 || s != std::floor(s) || s > 1e9) {
                invalid(QStringLiteral("Field \"%1\" has an invalid size").arg(f.name));
            }
            f.size = static_cast<int>(s);
        }
        out.append(f);
    }
    return out;
}

QVariant decodeCell(const QJsonValue& j, const classlib::TFieldDef& f)
{
    if (j.isNull()) {
        return {};
    }
    switch (f.type) {
    case classlib::TFieldType::String:
        if (j.isString()) {
            return j.toString();
        }
        break;
    case classlib::TFieldType::DateTime:
        if (j.isString()) {
            return dayCountOf(j.toString());
        }
        break;
    case classlib::TFieldType::Float:
        if (j.isDouble()) {
            return j.toDouble();
        }
        break;
    }
    invalid(QStringLiteral("Field \"%1\" (%2) cannot hold a %3").arg(f.name, typeName(f.type), jsonKind(j)));
}

classlib::TRow decodeRow(const QJsonValue& j, const classlib::TFieldDefs& fields)
{
    if (!j.isArray()) {
        invalid(QStringLiteral("A row must be an array, not %1").arg(jsonKind(j)));
    }
    const QJsonArray a = j.toArray();
    if (a.size() != fields.size()) {
        invalid(QStringLiteral("A row has %1 values for %2 fields").arg(a.size()).arg(fields.size()));
    }
    classlib::TRow row;
    row.reserve(a.size());
    for (int i = 0; i < a.size(); ++i) {
        row.append(decodeCell(a[i], fields[i]));
    }
    return row;
}

QJsonObject body(const QJsonValue& j, const QString& what)
{
    if (!j.isObject()) {
        invalid(QStringLiteral("%1 must be an object, not %2").arg(what, jsonKind(j)));
    }
    const QJsonObject o = j.toObject();
    requireKeys(o, {QStringLiteral("fields"), QStringLiteral("rows")}, {}, what);
    if (!o.value(QStringLiteral("rows")).isArray()) {
        invalid(QStringLiteral("%1 \"rows\" must be an array").arg(what));
    }
    return o;
}

QVariant decodePacket(const QJsonValue& j)
{
    const QJsonObject o = body(j, kPacket);
    const classlib::TFieldDefs fields = decodeFields(o.value(QStringLiteral("fields")));
    QVector<classlib::TRow> rows;
    for (const auto& r : o.value(QStringLiteral("rows")).toArray()) {
        rows.append(decodeRow(r, fields));
    }
    return QVariant::fromValue(classlib::TDataPacket(fields, std::move(rows)));
}

QVariant decodeDelta(const QJsonValue& j)
{
    using Op = classlib::TDeltaRow::Op;
    const QJsonObject o = body(j, kDelta);
    const classlib::TFieldDefs fields = decodeFields(o.value(QStringLiteral("fields")));
    QVector<classlib::TDeltaRow> rows;
    const QString oldKey = QStringLiteral("old");
    const QString newKey = QStringLiteral("new");
    for (const auto& rv : o.value(QStringLiteral("rows")).toArray()) {
        if (!rv.isObject()) {
            invalid(QStringLiteral("A delta row must be an object, not %1").arg(jsonKind(rv)));
        }
        const QJsonObject ro = rv.toObject();
        const QString op = ro.value(QStringLiteral("op")).toString();
        classlib::TDeltaRow r;
        if (op == QLatin1String("insert")) {
            requireKeys(ro, {QStringLiteral("op"), newKey}, {}, QStringLiteral("An insert row"));
            r.op = Op::Insert;
            r.newValues = decodeRow(ro.value(newKey), fields);
        } else if (op == QLatin1String("update")) {
            requireKeys(ro, {QStringLiteral("op"), oldKey, newKey}, {}, QStringLiteral("An update row"));
            r.op = Op::Update;
            r.oldValues = decodeRow(ro.value(oldKey), fields);
            r.newValues = decodeRow(ro.value(newKey), fields);
        } else if (op == QLatin1String("delete")) {
            requireKeys(ro, {QStringLiteral("op"), oldKey}, {}, QStringLiteral("A delete row"));
            r.op = Op::Delete;
            r.oldValues = decodeRow(ro.value(oldKey), fields);
        } else {
            invalid(QStringLiteral("A delta row has an unknown op \"%1\"").arg(ro.value(QStringLiteral("op")).toVariant().toString()));
        }
        rows.append(std::move(r));
    }
    return QVariant::fromValue(classlib::TDelta(fields, std::move(rows)));
}

QVariant decodeObject(const QJsonObject& o)
{
    if (o.size() == 1) {
        if (o.contains(kDate)) {
            const QJsonValue v = o.value(kDate);
            if (!v.isString()) {
                invalid(QStringLiteral("\"$date\" must be a string, not %1").arg(jsonKind(v)));
            }
            QDate date;
            QTime time;
            bool dateOnly = false;
            parseDateText(v.toString(), &date, &time, &dateOnly);
            return dateOnly ? QVariant(date) : QVariant(QDateTime(date, time));
        }
        if (o.contains(kPacket)) {
            return decodePacket(o.value(kPacket));
        }
        if (o.contains(kDelta)) {
            return decodeDelta(o.value(kDelta));
        }
    }
    invalid(QStringLiteral("Unknown object value: expected one of $date, $packet, $delta"));
}

} // namespace

QJsonValue encodeValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        return QJsonValue::Null;
    }
    if (v.metaType() == QMetaType::fromType<classlib::TDataPacket>()) {
        return encodePacket(v.value<classlib::TDataPacket>());
    }
    if (v.metaType() == QMetaType::fromType<classlib::TDelta>()) {
        return encodeDelta(v.value<classlib::TDelta>());
    }
    if (isNumeric(v)) {
        return encodeNumber(v.toDouble());
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
    case QMetaType::QChar:
        return v.toString();
    case QMetaType::QDate:
        if (!v.toDate().isValid()) {
            return QJsonValue::Null;
        }
        return QJsonObject{{kDate, dateText(v.toDate())}};
    case QMetaType::QDateTime:
        if (!v.toDateTime().isValid()) {
            return QJsonValue::Null;
        }
        return QJsonObject{{kDate, dateTimeText(v.toDateTime())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const auto& e : v.toList()) {
            a.append(encodeValue(e));
        }
        return a;
    }
    default:
        break;
    }
    invalid(QStringLiteral("Values of kind %1 cannot be sent").arg(QString::fromLatin1(v.metaType().name())));
}

QVariant decodeValue(const QJsonValue& j)
{
    switch (j.type()) {
    case QJsonValue::Null:
        return {};
    case QJsonValue::Bool:
        return j.toBool();
    case QJsonValue::Double:
        return j.toDouble();
    case QJsonValue::String:
        return j.toString();
    case QJsonValue::Array: {
        QVariantList out;
        for (const auto& e : j.toArray()) {
            out.append(decodeValue(e));
        }
        return out;
    }
    case QJsonValue::Object:
        return decodeObject(j.toObject());
    case QJsonValue::Undefined:
        break;
    }
    invalid(QStringLiteral("Missing value"));
}

} // namespace rpc
