#pragma once

#include "ClientDataSet.h"

#include <QStringList>
#include <QVariant>
#include <memory>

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

// A lookup on the host's shared connection whose result is a record set, so data sources,
// grids and lookups work on it. The desk holds no database: the query is a server method
// (ServerMethod) answering a data packet, called on HostServer's connection with the values of
// the parameters ServerParams names, in that order, as texts (a parameter never set is an
// empty text). Fields added with AddField before Open are bound by name (case-insensitive);
// without them the packet's fields are the record set's. A refusal or a failed connection
// raises rpc::RpcError (a classlib::Exception) with the server's text and leaves the query
// closed.
class TADOIBQuery : public classlib::TClientDataSet {
    Q_OBJECT
public:
    explicit TADOIBQuery(QObject* parent = nullptr, const QString& name = {});
    ~TADOIBQuery() override;

    QString ServerMethod;
    QStringList ServerParams;

    TParam* ParamByName(const QString& name); // creates the parameter on first use
    void Open();                              // calls the method; the first row is current
    void Close();

private:
    std::vector<std::unique_ptr<TParam>> m_params;
};
