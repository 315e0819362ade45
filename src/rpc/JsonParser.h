#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <simdjson.h>
#include <string_view>

namespace rpc {

// Strict JSON (RFC 8259: well-formed UTF-8, finite numbers, no bare control characters, no
// lone surrogate escapes) parsed by simdjson. The elements of a parse stay valid until the
// same parser parses again. Nesting deeper than kMaxDepth is refused, so the recursive walks
// of a document stay within the stack.
class JsonParser {
public:
    static constexpr size_t kMaxDepth = 512;

    // One JSON value with optional whitespace around it; false with the problem named.
    bool parse(const QByteArray& text, simdjson::dom::element* root, QString* problem);

private:
    simdjson::dom::parser m_parser{simdjson::SIMDJSON_MAXSIZE_BYTES};
    bool m_allocated = false;
    QByteArray m_rewritten;
};

// The JSON kind of an element, as messages name it: "null", "boolean", "number", ...
QString kindName(const simdjson::dom::element& e);
QString toQString(std::string_view text);

// The members of an object in the order they first appear; a repeated name keeps its last value.
struct JsonMember {
    std::string_view key;
    simdjson::dom::element value;
};
using JsonMembers = QVarLengthArray<JsonMember, 8>;
JsonMembers membersOf(const simdjson::dom::element& e); // e: an object
const simdjson::dom::element* findMember(const JsonMembers& members, std::string_view key);

} // namespace rpc
