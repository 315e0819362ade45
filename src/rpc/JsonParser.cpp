/*
 * Wraps a simdjson DOM parser: parse() turns a text into an element tree, retries once with long
 * integers rewritten, and maps the library's error codes to this program's wording. The helpers
 * then read the tree without the parser: kindName() for messages, membersOf() and findMember() for
 * objects. Elements, and the key views in JsonMember, point into the parser's own storage, so they
 * must be used before the next parse().
 */
#include "JsonParser.h"

#include <algorithm>

namespace rpc {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The wording of each refusal, as the parse error's message carries it.
QString problemText(simdjson::error_code e)
{
    switch (e) {
    case simdjson::UTF8_ERROR:
        return QStringLiteral("invalid UTF-8 string");
    case simdjson::DEPTH_ERROR:
        return QStringLiteral("too deeply nested document");
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
        return QStringLiteral("illegal number");
    case simdjson::STRING_ERROR:
        return QStringLiteral("illegal escape sequence");
    case simdjson::UNCLOSED_STRING:
        return QStringLiteral("unterminated string");
    case simdjson::UNESCAPED_CHARS:
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
    // A text without any value gets the same wording as a malformed one.
    case simdjson::EMPTY:
        return QStringLiteral("illegal value");
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
        return QStringLiteral("unterminated array or object");
    case simdjson::TAPE_ERROR:
        return QStringLiteral("a bracket, comma, colon or member name missing or out of place");
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
        return QStringLiteral("document too large");
    default:
        return QString::fromUtf8(simdjson::error_message(e));
    }
}

// simdjson takes integers only within 64 bits; JSON allows any. Integers longer than that get
// a decimal point, so they are read as the nearest double as every other number is.
bool widenLongIntegers(const QByteArray& text, QByteArray& out)
{
    out.clear();
    bool changed = false;
    const char* p = text.constData();
    const char* const end = p + text.size();
    const auto numberChar = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    while (p < end) {
        // Strings are copied whole, so digits inside them are never altered.
        if (*p == '"') {
            const char* q = p + 1;
            while (q < end && *q != '"') {
                // An escape counts as two bytes, so an escaped quote does not end the string. A
                // trailing backslash can push q past end, which the next line clamps.
                q += *q == '\\' ? 2 : 1;
            }
            q = q < end ? q + 1 : end;
            out.append(p, q - p);
            p = q;
            continue;
        }
        if (!numberChar(*p)) {
            out.append(*p++);
            continue;
        }
        const char* q = p;
        while (q < end && numberChar(*q)) {
            ++q;
        }
        out.append(p, q - p);
        const char* digits = *p == '-' ? p + 1 : p;
        // Twenty digits, sign not counted, is the shortest length that can exceed 64 bits
        // unsigned. 123456789012345678901 becomes 123456789012345678901.0; runs with a point or
        // exponent are doubles already and stay as they are.
        const bool integer = q - digits >= 20 && std::all_of(digits, q, [](char c) { return c >= '0' && c <= '9'; });
        if (integer) {
            out.append(".0");
            changed = true;
        }
        p = q;
    }
    return changed;
}

} // namespace

bool JsonParser::parse(const QByteArray& text, element* root, QString* problem)
{
    // Allocated on first use, because this is where the depth limit is set; parsing enlarges the
    // capacity for longer texts.
    if (!m_allocated) {
        if (m_parser.allocate(4096, kMaxDepth) != simdjson::SUCCESS) {
            *problem = problemText(simdjson::MEMALLOC);
            return false;
        }
        m_allocated = true;
    }
    // The last argument lets simdjson copy the text when the padding it reads beyond the end is
    // not available.
    auto result = m_parser.parse(text.constData(), size_t(text.size()), true);
    // Only this error pays for the rewrite. If nothing was widened, the first error stands.
    if (result.error() == simdjson::NUMBER_ERROR) {
        if (widenLongIntegers(text, m_rewritten)) {
            result = m_parser.parse(m_rewritten.constData(), size_t(m_rewritten.size()), true);
        }
    }
    if (result.error() != simdjson::SUCCESS) {
        *problem = problemText(result.error());
        return false;
    }
    *root = result.value_unsafe();
    return true;
}

QString kindName(const element& e)
{
    switch (e.type()) {
    case element_type::NULL_VALUE:
        return QStringLiteral("null");
    case element_type::BOOL:
        return QStringLiteral("boolean");
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
        return QStringLiteral("number");
    case element_type::STRING:
        return QStringLiteral("string");
    case element_type::ARRAY:
        return QStringLiteral("array");
    case element_type::OBJECT:
        return QStringLiteral("object");
    }
    return QStringLiteral("nothing");
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

JsonMembers membersOf(const element& e)
{
    JsonMembers out;
    const simdjson::dom::object object = e.get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair field : object) {
        // A linear search, cheap for few members. {"a":1,"b":2,"a":3} yields a = 3, then b = 2.
        auto it = std::find_if(out.begin(), out.end(), [&](const JsonMember& m) { return m.key == field.key; });
        if (it != out.end()) {
            it->value = field.value;
        } else {
            out.append(JsonMember{field.key, field.value});
        }
    }
    return out;
}

const element* findMember(const JsonMembers& members, std::string_view key)
{
    for (const JsonMember& m : members) {
        if (m.key == key) {
            // Points into members, so it is valid only as long as that list is unchanged.
            return &m.value;
        }
    }
    return nullptr;
}

} // namespace rpc
