/*
 * Turns the answer of a server method into a local record set. Open closes the old rows first, so
 * an exception from the call or from the packet check leaves the query closed. It then collects
 * the parameter values as texts in the order of ServerParams, calls the method and loads the
 * packet through SetData.
 */
#include "TADOIBQuery.h"

#include "Exceptions.h"
#include "HostServer.h"

TADOIBQuery::TADOIBQuery(QObject* parent, const QString& name) : classlib::TClientDataSet(parent, name) {}

TADOIBQuery::~TADOIBQuery() = default;

TParam* TADOIBQuery::ParamByName(const QString& name)
{
    for (const auto& p : m_params) {
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0) {
            return p.get();
        }
    }
    // A name not seen before is added, so the result is never null. The unique_ptr keeps earlier
    // pointers valid when the vector grows.
    m_params.push_back(std::make_unique<TParam>(name));
    return m_params.back().get();
}

void TADOIBQuery::Open()
{
    Close();
    QVariantList args;
    for (const QString& name : ServerParams) {
        const QVariant value = ParamByName(name)->Value();
        args << (value.isValid() ? value.toString() : QStringLiteral(""));
    }
    // A refusal or a failed connection raises rpc::RpcError, a classlib::Exception.
    const QVariant answer = HostServer::call(ServerMethod, args);
    if (answer.metaType() != QMetaType::fromType<classlib::TDataPacket>()) {
        throw classlib::Exception(
            QStringLiteral("%1: o servidor não respondeu com um pacote de dados.").arg(ServerMethod));
    }
    const classlib::TDataPacket packet = answer.value<classlib::TDataPacket>();
    if (Fields().empty()) {
        SetData(packet);
        return;
    }
    // The fields as the screen declared them, each from the packet's column of its name.
    classlib::TFieldDefs defs;
    QVector<int> columnOf;
    for (const auto& f : Fields()) {
        defs.append(f->Def());
        columnOf.append(packet.fieldIndex(f->FieldName()));
    }
    QVector<classlib::TRow> rows;
    rows.reserve(packet.rows().size());
    for (const classlib::TRow& from : packet.rows()) {
        classlib::TRow row(defs.size());
        for (int i = 0; i < defs.size(); ++i) {
            // A declared field that the packet lacks has a negative column, and its cell keeps the
            // initial value. With fields B, A declared and packet columns A, B, columnOf is {1,
            // 0}.
            if (columnOf[i] >= 0) {
                row[i] = from.value(columnOf[i]);
            }
        }
        rows.append(row);
    }
    SetData(classlib::TDataPacket(defs, rows));
}

void TADOIBQuery::Close()
{
    classlib::TClientDataSet::Close();
}
