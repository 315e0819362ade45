/*
 * Turns findings into packet rows and reads them back. Writing places values by position, while
 * reading finds each field by name, so the reader does not depend on the order of the columns.
 * Unset dates cross as null values.
 */
#include "FindingsPacket.h"

#include "PacketLayouts.h"

namespace ecf {

namespace {

QVariant dayOf(const QDate& d)
{
    return d.isValid() ? QVariant(classlib::dateToDays(d)) : QVariant();
}

QDate dateOf(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? classlib::daysToDate(v.toDouble()) : QDate();
}

} // namespace

classlib::TDataPacket findingsPacket(const Findings& findings)
{
    QVector<classlib::TRow> rows;
    rows.reserve(findings.size());
    for (const Finding& f : findings) {
        // The values must stand in the field order of layouts::findings(): a field added or moved
        // there needs the same change here.
        rows.append({f.severity == Severity::Error ? QStringLiteral("E") : QStringLiteral("A"), f.rule, f.record,
                     f.period, dayOf(f.periodFrom), dayOf(f.periodTo), f.tax, f.code, dayOf(f.date), f.message,
                     f.figures, f.nrSeqLalurA});
    }
    return classlib::TDataPacket(layouts::findings(), rows);
}

Findings findingsFromPacket(const classlib::TDataPacket& packet)
{
    // A name the packet lacks gives a negative index, which the text lambda below turns into an
    // empty string.
    const auto at = [&](const char* name) { return packet.fieldIndex(QString::fromLatin1(name)); };
    const int severity = at("IDSEVERIDADE"), rule = at("NMREGRA"), record = at("NMREGISTRO"), period = at("DSPERIODO"),
              from = at("DTINICIO"), to = at("DTFIM"), tax = at("IDTRIBUTO"), code = at("CDLANCAMENT"),
              date = at("DTLANCAMENT"), message = at("DSMENSAGEM"), figures = at("DSVALORES"),
              number = at("NRSEQLALURA");
    Findings out;
    for (const classlib::TRow& row : packet.rows()) {
        const auto text = [&](int i) { return i >= 0 ? row.value(i).toString() : QString(); };
        Finding f;
        // A severity other than "A", an absent one included, reads as an error rather than a
        // warning.
        f.severity = text(severity) == QLatin1String("A") ? Severity::Warning : Severity::Error;
        f.rule = text(rule);
        f.record = text(record);
        f.period = text(period);
        // QVector::value() returns an invalid QVariant for an index out of range, so a missing
        // date column ends as a null date.
        f.periodFrom = dateOf(row.value(from));
        f.periodTo = dateOf(row.value(to));
        f.tax = text(tax);
        f.code = text(code);
        f.date = dateOf(row.value(date));
        f.message = text(message);
        f.figures = text(figures);
        f.nrSeqLalurA = number >= 0 ? row.value(number).toDouble() : 0;
        out.append(f);
    }
    return out;
}

} // namespace ecf
