#include "ValueCodec.h"

#include "RpcError.h"
#include "WireValue.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace rpc {

// The codec itself works on JSON text (WireValue); the QJsonValue form goes through text so
// both forms spell and refuse exactly the same.

QJsonValue encodeValue(const QVariant& v)
{
    QByteArray text("[");
    JsonWriter out(text);
    wire::write(out, v);
    text.append(']');
    return QJsonDocument::fromJson(text).array().at(0);
}

QVariant decodeValue(const QJsonValue& j)
{
    if (j.isUndefined()) {
        throw RpcError(InvalidParams, QStringLiteral("Missing value"));
    }
    const QByteArray text = QJsonDocument(QJsonArray{j}).toJson(QJsonDocument::Compact);
    JsonParser json;
    simdjson::dom::element root;
    QString problem;
    if (!json.parse(text, &root, &problem)) {
        throw RpcError(InvalidParams, problem);
    }
    return wire::read(root.at(0).value_unsafe());
}

} // namespace rpc
