/*
 * Turns a QVariant into JSON text, appended piece by piece to the writer's buffer without building
 * a document first. write() picks the form from the value's type and calls itself for list
 * elements. Packets and deltas share the field list and the row writer, and inside rows the
 * column's type, not the value's, decides the spelling. A value that cannot be sent raises an
 * error midway, when part of the text may already be in the buffer, so the caller must discard
 * that buffer.
 */
#include "WireValue.h"

#include "DataPacket.h"
#include "DateText.h"
#include "RpcError.h"

#include <cmath>
#include <cstring>

namespace rpc::wire {

namespace {

using classlib::TFieldDef;
using classlib::TFieldDefs;
using classlib::TFieldType;

[[noreturn]] void invalid(const QString& text)
{
    throw RpcError(InvalidParams, text);
}

// Strict readers refuse a lone surrogate's escape, so such a text is refused here, not sent.
void text(JsonWriter& out, const QString& s)
{
    if (!out.string(s)) {
        invalid(QStringLiteral("A text holds a lone UTF-16 surrogate, which cannot be sent"));
    }
}

// ---- writing ----

void writeNumber(JsonWriter& out, double d)
{
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(d)) {
        invalid(QStringLiteral("Number is not finite and cannot be encoded"));
    }
    out.number(d);
}

// These names must stay the ones readFields accepts. The return after the switch covers a value
// outside the enumeration.
const char* typeName(TFieldType t)
{
    switch (t) {
    case TFieldType::String:
        return "string";
    case TFieldType::DateTime:
        return "datetime";
    case TFieldType::Float:
        return "float";
    }
    return "string";
}

// Bool is left out on purpose of the callers: write() sends it as true or false, and a Float or
// DateTime column refuses it.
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

// The date text goes between raw quotes with no escaping pass, so it must not contain a quote,
// backslash or control character. Without a time, midnight is used.
void writeDate(JsonWriter& out, const QDate& d, const QTime& t = QTime(0, 0))
{
    out.raw('"');
    datetext::append(out.bytes(), d, t);
    out.raw('"');
}

void writeFields(JsonWriter& out, const TFieldDefs& fields)
{
    out.raw("\"fields\":[");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const TFieldDef& f = fields[i];
        if (i > 0) {
            out.raw(',');
        }
        out.raw("{\"name\":");
        text(out, f.name);
        out.raw(",\"type\":\"");
        const char* type = typeName(f.type);
        out.raw(type, qsizetype(std::strlen(type)));
        out.raw('"');
        // Only string fields carry a size, which the reader treats as optional.
        if (f.type == TFieldType::String) {
            out.raw(",\"size\":");
            out.number(f.size);
        }
        out.raw('}');
    }
    out.raw(']');
}

[[noreturn]] void misfit(const QVariant& v, const TFieldDef& f)
{
    invalid(QStringLiteral("Value of kind %1 does not fit field \"%2\" (%3)")
                .arg(QString::fromLatin1(v.metaType().name()), f.name, QLatin1String(typeName(f.type))));
}

// The column gives a cell its meaning: the double 2.5 is written as a number in a Float column, as
// a date text in a DateTime column and as a string in a String column. Dates are bare strings
// here, without the "$date" wrapper write() uses, because the field list already tells the type. A
// null fits any column.
void writeCell(JsonWriter& out, const QVariant& v, const TFieldDef& f)
{
    const int type = v.typeId();
    if (type == QMetaType::UnknownType || v.isNull()) {
        out.null();
        return;
    }
    switch (f.type) {
    case TFieldType::String:
        if (type == QMetaType::QString) {
            text(out, *static_cast<const QString*>(v.constData()));
        } else {
            text(out, v.toString());
        }
        return;
    case TFieldType::DateTime:
        // The type was just checked, so the double is read in place, without a conversion. Other
        // numeric kinds take the slower way below.
        if (type == QMetaType::Double) {
            out.raw('"');
            datetext::appendDayCount(out.bytes(), *static_cast<const double*>(v.constData()));
            out.raw('"');
            return;
        }
        if (type == QMetaType::QDate) {
            // A variant can hold an invalid date without being null itself; it is sent as null.
            v.toDate().isValid() ? writeDate(out, v.toDate()) : out.null();
            return;
        }
        if (type == QMetaType::QDateTime) {
            // Only the clock reading is written; the time zone or UTC offset is not carried.
            const QDateTime dt = v.toDateTime();
            dt.isValid() ? writeDate(out, dt.date(), dt.time()) : out.null();
            return;
        }
        if (isNumeric(v)) {
            out.raw('"');
            datetext::appendDayCount(out.bytes(), v.toDouble());
            out.raw('"');
            return;
        }
        break;
    case TFieldType::Float:
        if (type == QMetaType::Double) {
            writeNumber(out, *static_cast<const double*>(v.constData()));
            return;
        }
        if (isNumeric(v)) {
            writeNumber(out, v.toDouble());
            return;
        }
        break;
    }
    misfit(v, f);
}

void writeRow(JsonWriter& out, const classlib::TRow& row, const TFieldDefs& fields)
{
    // Cells are matched to fields by position alone, so a shorter or longer row would have no
    // defined meaning and could index past the fields.
    if (row.size() != fields.size()) {
        invalid(QStringLiteral("Row has %1 values for %2 fields").arg(row.size()).arg(fields.size()));
    }
    out.raw('[');
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0) {
            out.raw(',');
        }
        writeCell(out, row[i], fields[i]);
    }
    out.raw(']');
}

void writePacket(JsonWriter& out, const classlib::TDataPacket& p)
{
    out.raw("{\"$packet\":{");
    writeFields(out, p.fields());
    out.raw(",\"rows\":[");
    const auto& rows = p.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            out.raw(',');
        }
        const qsizetype before = out.bytes().size();
        writeRow(out, rows[i], p.fields());
        // The size is measured after the comma, hence the + 1. If the first row takes 99 bytes and
        // there are 1001 rows, this reserves 100 * 1000 * 5 / 4 + 16 = 125016 bytes beyond the
        // present size, a quarter more than the estimate.
        if (i == 0 && rows.size() > 1) {
            // Rows are alike in size: room for all of them at once instead of many regrowths.
            const qsizetype rowBytes = out.bytes().size() - before + 1;
            out.bytes().reserve(out.bytes().size() + rowBytes * (rows.size() - 1) * 5 / 4 + 16);
        }
    }
    out.raw("]}}");
}

void writeDelta(JsonWriter& out, const classlib::TDelta& d)
{
    using Op = classlib::TDeltaRow::Op;
    out.raw("{\"$delta\":{");
    writeFields(out, d.fields());
    out.raw(",\"rows\":[");
    bool first = true;
    for (const auto& r : d.rows()) {
        if (!first) {
            out.raw(',');
        }
        first = false;
        // Each op carries only the row images it needs, and the reader refuses a missing or
        // additional one.
        switch (r.op) {
        case Op::Insert:
            out.raw("{\"op\":\"insert\",\"new\":");
            writeRow(out, r.newValues, d.fields());
            break;
        case Op::Update:
            out.raw("{\"op\":\"update\",\"old\":");
            writeRow(out, r.oldValues, d.fields());
            out.raw(",\"new\":");
            writeRow(out, r.newValues, d.fields());
            break;
        case Op::Delete:
            out.raw("{\"op\":\"delete\",\"old\":");
            writeRow(out, r.oldValues, d.fields());
            break;
        }
        out.raw('}');
    }
    out.raw("]}}");
}

} // namespace

void write(JsonWriter& out, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        out.null();
        return;
    }
    // These types get their ids at run time, so they cannot be case labels in the switch below.
    if (v.metaType() == QMetaType::fromType<classlib::TDataPacket>()) {
        writePacket(out, *static_cast<const classlib::TDataPacket*>(v.constData()));
        return;
    }
    if (v.metaType() == QMetaType::fromType<classlib::TDelta>()) {
        writeDelta(out, *static_cast<const classlib::TDelta*>(v.constData()));
        return;
    }
    // Every numeric kind travels as a double; integers beyond 2^53 are rounded, as
    // 9007199254740993 to 9007199254740992.
    if (isNumeric(v)) {
        writeNumber(out, v.toDouble());
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.boolean(v.toBool());
        return;
    case QMetaType::QString:
    case QMetaType::QChar:
        text(out, v.toString());
        return;
    case QMetaType::QDate:
        if (!v.toDate().isValid()) {
            out.null();
            return;
        }
        out.raw("{\"$date\":");
        writeDate(out, v.toDate());
        out.raw('}');
        return;
    // At exactly midnight the text equals that of the plain QDate, so the two cannot be told apart
    // by the reader.
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid()) {
            out.null();
            return;
        }
        out.raw("{\"$date\":");
        writeDate(out, dt.date(), dt.time());
        out.raw('}');
        return;
    }
    case QMetaType::QVariantList:
    // Elements may be of any kind write() accepts, nested lists and packets included. A
    // QStringList comes back as a QVariantList.
    case QMetaType::QStringList: {
        out.raw('[');
        bool first = true;
        for (const auto& e : v.toList()) {
            if (!first) {
                out.raw(',');
            }
            first = false;
            write(out, e);
        }
        out.raw(']');
        return;
    }
    default:
        break;
    }
    // Other kinds, such as maps and byte arrays, are refused instead of being sent in some
    // converted form.
    invalid(QStringLiteral("Values of kind %1 cannot be sent").arg(QString::fromLatin1(v.metaType().name())));
}

} // namespace rpc::wire
