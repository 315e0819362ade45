/*
 * Renders findings as plain text, JSON or CSV, and as cells for a table. cells() turns one finding
 * into strings in the order of columns(), and both text() and csv() are built on it, so a change
 * of columns reaches them all. json() reads the finding directly and has its own names and date
 * form. The list is written in the order given, without sorting or filtering.
 */
#include "FindingsFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace ecf::findingsFormat {

// Any other value, an empty one included, is passed through unchanged.
QString taxName(const QString& tax)
{
    return tax == QLatin1String("C")   ? QStringLiteral("CSLL")
           : tax == QLatin1String("I") ? QStringLiteral("IRPJ")
                                       : tax;
}

QStringList columns()
{
    return {QStringLiteral("Gravidade"), QStringLiteral("Regra"),    QStringLiteral("Registro"),
            QStringLiteral("Período"),   QStringLiteral("Tributo"),  QStringLiteral("Código"),
            QStringLiteral("Data"),      QStringLiteral("Mensagem"), QStringLiteral("Valores")};
}

// The order has to match columns(), and text() also picks cells by index, so a cell moved here has
// to be moved there too.
QStringList cells(const Finding& f)
{
    return {rules::severityText(f.severity),
            f.rule,
            f.record,
            f.period,
            taxName(f.tax),
            f.code,
            f.date.isValid() ? f.date.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
            f.message,
            f.figures};
}

QString summary(const Findings& findings)
{
    if (findings.isEmpty()) {
        return QStringLiteral("Nenhuma inconsistência encontrada.");
    }
    const int errors = errorCount(findings);
    const int warnings = warningCount(findings);
    // Only a count of 1 takes the singular: no errors and one warning give "0 erros, 1 aviso."
    return QStringLiteral("%1 %2, %3 %4.")
        .arg(errors)
        .arg(errors == 1 ? QStringLiteral("erro") : QStringLiteral("erros"))
        .arg(warnings)
        .arg(warnings == 1 ? QStringLiteral("aviso") : QStringLiteral("avisos"));
}

QString text(const Findings& findings)
{
    QString out;
    for (const Finding& f : findings) {
        const QStringList c = cells(f);
        // The width of -5 pads the severity on the right to five characters, so a shorter one
        // still lines up. The other seven cells are filled in one call, so a % in a message is not
        // taken for a placeholder.
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7: %8")
                   .arg(c.at(0).toUpper(), -5)
                   .arg(c.at(1), c.at(2), c.at(3), c.at(4), c.at(5), c.at(6), c.at(7));
        if (!f.figures.isEmpty()) {
            out += QStringLiteral(" [%1]").arg(f.figures);
        }
        out += QLatin1Char('\n');
    }
    return out + summary(findings) + QLatin1Char('\n');
}

QByteArray json(const Findings& findings)
{
    QJsonArray list;
    for (const Finding& f : findings) {
        QJsonObject o;
        o.insert(QStringLiteral("severity"), rules::severityText(f.severity));
        o.insert(QStringLiteral("rule"), f.rule);
        o.insert(QStringLiteral("record"), f.record);
        o.insert(QStringLiteral("period"), f.period);
        o.insert(QStringLiteral("tax"), taxName(f.tax));
        o.insert(QStringLiteral("code"), f.code);
        // ISO form, 2024-03-31, where cells() gives 31/03/2024; an empty string when the finding
        // has no date.
        o.insert(QStringLiteral("date"), f.date.isValid() ? f.date.toString(Qt::ISODate) : QString());
        o.insert(QStringLiteral("message"), f.message);
        o.insert(QStringLiteral("figures"), f.figures);
        // Written even when no adjustment is tied to the finding, as 0.
        o.insert(QStringLiteral("adjustment"), f.nrSeqLalurA);
        list.append(o);
    }
    QJsonObject doc;
    doc.insert(QStringLiteral("errors"), errorCount(findings));
    doc.insert(QStringLiteral("warnings"), warningCount(findings));
    doc.insert(QStringLiteral("findings"), list);
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

namespace {
QString csvField(const QString& v)
{
    // Quotes only what would break the line: a separator, a quote or a line break. Figures such as
    // "VALOR 1.500,00; soma M310 1.450,00" hold a semicolon and are quoted, while a decimal comma
    // alone needs nothing.
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n'))
        || v.contains(QLatin1Char('\r'))) {
        QString q = v;
        // Inner quotes are doubled before the outer ones are added; the other way round the outer
        // ones would be doubled too.
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return v;
}

QString csvLine(const QStringList& cells)
{
    QStringList out;
    for (const QString& c : cells) {
        out << csvField(c);
    }
    return out.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}
} // namespace

QString csv(const Findings& findings)
{
    // The header goes out even for an empty list, so the result always has at least one line.
    QString out = csvLine(columns());
    for (const Finding& f : findings) {
        out += csvLine(cells(f));
    }
    return out;
}

} // namespace ecf::findingsFormat
