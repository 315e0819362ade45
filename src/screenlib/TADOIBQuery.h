#pragma once

#include "ClientDataSet.h"

#include <QStringList>
#include <QVariant>
#include <memory>

class QSqlQuery;

// A named parameter of a query (":P_X"); values are bound as strings.
class TParam {
public:
    explicit TParam(QString name) : m_name(std::move(name)) {}
    const QString& Name() const { return m_name; }
    void SetAsString(const QString& v) { m_value = v; }
    QString AsString() const { return m_value.toString(); }
    void SetValue(const QVariant& v) { m_value = v; }
    const QVariant& Value() const { return m_value; }
    void Clear() { m_value = QVariant(); }

private:
    QString m_name;
    QVariant m_value;
};

// A query on the host's shared connection dtmDBGeral whose result is a record set, so data
// sources, grids and lookups work on it. Parameters are bound through a prepared statement,
// never pasted into the text. Fields added with AddField before Open are bound by name
// (case-insensitive); without them the fields come from the result (text columns as String,
// numbers as Float, dates as DateTime). A database error raises classlib::Exception with
// the driver's text and leaves the query closed.
class TADOIBQuery : public classlib::TClientDataSet {
    Q_OBJECT
public:
    explicit TADOIBQuery(QObject* parent = nullptr, const QString& name = {});
    ~TADOIBQuery() override;

    // The text, one line a string, joined with "\n" when run. Changing it closes the query.
    QStringList SQL;

    TParam* ParamByName(const QString& name); // creates the parameter on first use
    void Open();                              // runs the text; the first row is current
    void Close();
    QString Text() const { return SQL.join(QLatin1Char('\n')); }

private:
    QSqlQuery& prepared(const QString& text); // the statement for the text, prepared once

    std::vector<std::unique_ptr<TParam>> m_params;
    // The last statement prepared, for its text on that connection, with its placeholders.
    std::unique_ptr<QSqlQuery> m_query;
    QString m_queryText;
    QStringList m_placeholders;
};
