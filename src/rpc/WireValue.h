#pragma once

#include "JsonParser.h"
#include "JsonWriter.h"

#include <QVariant>

namespace rpc::wire {

// The value codec of docs/protocol.md, working on JSON text directly; both ends of a
// connection go through these.

// Raises RpcError(InvalidParams) for a value the protocol cannot carry.
void write(JsonWriter& out, const QVariant& v);

// Reads one value of a parsed document. Raises RpcError(InvalidParams) naming the problem of
// a malformed value.
QVariant read(const simdjson::dom::element& in);

} // namespace rpc::wire
