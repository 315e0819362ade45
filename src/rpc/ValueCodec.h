#pragma once

#include "DataPacket.h"
#include "RpcError.h"

#include <QJsonValue>
#include <QVariant>

namespace rpc {

// QVariant <-> JSON for every value kind of the protocol (docs/protocol.md):
// QString, double (and ints), bool, null (invalid QVariant), QVariantList,
// QDate / QDateTime as {"$date":...}, classlib::TDataPacket as {"$packet":...},
// classlib::TDelta as {"$delta":...}. Decoding raises RpcError(InvalidParams) on malformed input.
QJsonValue encodeValue(const QVariant& v);
QVariant decodeValue(const QJsonValue& j);

} // namespace rpc
