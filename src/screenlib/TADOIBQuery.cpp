#include "TADOIBQuery.h"

#include "HostSettings.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

using classlib::TFieldType;

namespace {

TFieldType kindOf(const QMetaType& type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return TFieldType::DateTime;
    default:
        return TFieldType::String;
    }
}

// Converts a driver value to the record set's representation of the field's kind.
QVariant toFieldValue(const QVariant& v, TFieldType type)
{
    if (!v.isValid() || v.isNull()) {
        return {};
    }
    switch (type) {
    case TFieldType::String:
        return v.toString();
    case TFieldType::Float:
        return v.toDouble();
    case TFieldType::DateTime: {
        if (v.metaType().id() == QMetaType::QDate) {
            return classlib::dateToDays(v.toDate());
        }
        if (v.metaType().id() == QMetaType::QDateTime) {
            return classlib::dateTimeToDays(v.toDateTime());
        }
        const QString text = v.toString();
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            dt = QDateTime::fromString(text, Qt::ISODate);
        }
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
            return d.isValid() ? QVariant(classlib::dateToDays(d)) : QVariant();
        }
        return classlib::dateTimeToDays(dt);
    }
    }
    return {};
}

} // namespace

TADOIBQuery::TADOIBQuery(QObject* parent, const QString& name) : classlib::TClientDataSet(parent, name) {}

TADOIBQuery::~TADOIBQuery() = default;

TParam* TADOIBQuery::ParamByName(const QString& name)
{
    for (const auto& p : m_params) {
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0) {
            return p.get();
        }
    }
    m_params.push_back(std::make_unique<TParam>(name));
    return m_params.back().get();
}

QSqlQuery& TADOIBQuery::prepared(const QString& text)
{
    QSqlDatabase db = HostSettings::dtmDBGeral();
    // A connection opened again has another driver; the statement of the old one is dropped.
    if (m_query && m_queryText == text && m_query->driver() == db.driver() && db.isOpen()) {
        m_query->finish();
        return *m_query;
    }
    m_query.reset();
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(text)) {
        throw classlib::Exception(query->lastError().text());
    }
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    m_placeholders.clear();
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!m_placeholders.contains(name, Qt::CaseInsensitive)) {
            m_placeholders.append(name);
        }
    }
    m_query = std::move(query);
    m_queryText = text;
    return *m_query;
}

void TADOIBQuery::Open()
{
    Close();
    QSqlQuery& query = prepared(Text());
    // Bind every placeholder the text names; a parameter never set is an empty text.
    for (const QString& name : m_placeholders) {
        const QVariant value = ParamByName(name)->Value();
        query.bindValue(QLatin1Char(':') + name, value.isValid() ? value.toString() : QStringLiteral(""));
    }
    if (!query.exec()) {
        const QString error = query.lastError().text();
        m_query.reset(); // prepared afresh next time
        throw classlib::Exception(error);
    }

    const QSqlRecord rec = query.record();
    classlib::TFieldDefs defs;
    QVector<int> columnOf;
    if (!Fields().empty()) {
        for (const auto& f : Fields()) {
            defs.append(f->Def());
            columnOf.append(rec.indexOf(f->FieldName()));
        }
    } else {
        for (int i = 0; i < rec.count(); ++i) {
            classlib::TFieldDef def;
            def.name = rec.fieldName(i).toUpper();
            def.type = kindOf(rec.field(i).metaType());
            def.size = def.type == TFieldType::String ? qMax(0, rec.field(i).length()) : 0;
            defs.append(def);
            columnOf.append(i);
        }
    }
    QVector<classlib::TRow> rows;
    while (query.next()) {
        classlib::TRow row(defs.size());
        for (int i = 0; i < defs.size(); ++i) {
            if (columnOf[i] >= 0) {
                row[i] = toFieldValue(query.value(columnOf[i]), defs[i].type);
            }
        }
        rows.append(row);
    }
    query.finish();
    if (Fields().empty()) {
        // Drivers often report no text length: size the text fields from the longest value.
        for (int i = 0; i < defs.size(); ++i) {
            if (defs[i].type == TFieldType::String) {
                int longest = qMax(1, defs[i].size);
                for (const auto& row : rows) {
                    longest = qMax(longest, int(row[i].toString().size()));
                }
                defs[i].size = longest;
            }
        }
    }
    SetData(classlib::TDataPacket(defs, rows));
}

void TADOIBQuery::Close()
{
    classlib::TClientDataSet::Close();
}
