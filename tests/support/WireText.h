#pragma once

// A value's text on the wire and back, for the codec's tests and its fuzzer (header only, so
// the fuzzer's own tree can use it too).

#include "WireValue.h"

#include <stdexcept>

namespace testsupport {

inline QByteArray wireText(const QVariant& v)
{
    QByteArray text;
    rpc::JsonWriter out(text);
    rpc::wire::write(out, v);
    return text;
}

// The value of a text as a peer sends it: parsed as JSON once, then read. Raises
// std::invalid_argument for a text that is not JSON, rpc::RpcError for a malformed value.
inline QVariant fromWireText(const QByteArray& text)
{
    rpc::JsonParser json;
    simdjson::dom::element root;
    QString problem;
    if (!json.parse(text, &root, &problem)) {
        throw std::invalid_argument(
            QStringLiteral("not JSON (%1): %2").arg(problem, QString::fromUtf8(text)).toStdString());
    }
    return rpc::wire::read(root);
}

} // namespace testsupport
