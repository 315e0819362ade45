/*
 * Walks a JSON text with a single cursor, m_p, decoding values only when asked. A caller runs
 * validate() once, then uses peek() to learn the kind of the next value and the matching read,
 * enter or skip call to move past it. Apart from a few tests against m_end the navigation has no
 * error path: it relies on validated text for closing quotes, complete escapes and balanced
 * brackets. Calls must follow the order of the text, unless seek() moves the cursor.
 */
#include "JsonReader.h"

#include "JsonBytes.h"
#include "JsonValidator.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace rpc {

using namespace jsonbytes;

bool JsonReader::validate(QString* error, qsizetype* offset, Members* members) const
{
    // Checks from m_begin whatever the cursor's position, and leaves the cursor where it is.
    return JsonValidator(m_begin, m_end, members).check(error, offset);
}

JsonReader::Kind JsonReader::peek()
{
    // The leading space is consumed here, which readBool(), readNull() and the enter calls count
    // on: they do not skip it themselves.
    skipSpace();
    if (m_p >= m_end) {
        return Kind::End;
    }
    switch (*m_p) {
    case 'n':
        return Kind::Null;
    case 't':
    case 'f':
        return Kind::Bool;
    case '"':
        return Kind::String;
    case '[':
        return Kind::Array;
    case '{':
        return Kind::Object;
    // Anything else is taken for a number, even a closing bracket, so peek() suits only places
    // where a value is due.
    default:
        return Kind::Number;
    }
}

QString JsonReader::kindName(Kind k)
{
    switch (k) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return QStringLiteral("boolean");
    case Kind::Number:
        return QStringLiteral("number");
    case Kind::String:
        return QStringLiteral("string");
    case Kind::Array:
        return QStringLiteral("array");
    case Kind::Object:
        return QStringLiteral("object");
    case Kind::End:
        break;
    }
    return QStringLiteral("nothing");
}

void JsonReader::skipValue()
{
    switch (peek()) {
    case Kind::End:
        return;
    case Kind::Null:
        m_p += 4;
        return;
    case Kind::Bool:
        m_p += *m_p == 't' ? 4 : 5;
        return;
    case Kind::Number:
        while (m_p < m_end && (std::isdigit(static_cast<unsigned char>(*m_p)) || *m_p == '-' || *m_p == '+' || *m_p == '.' ||
                               *m_p == 'e' || *m_p == 'E')) {
            ++m_p;
        }
        return;
    case Kind::String: {
        bool escaped = false;
        // stringEnd() gives the closing quote itself; the cursor goes one past it.
        m_p = stringEnd(&escaped) + 1;
        return;
    }
    case Kind::Array:
    case Kind::Object: {
        // Brackets inside strings are skipped with the strings.
        int depth = 0;
        do {
            const char c = *m_p;
            if (c == '"') {
                bool escaped = false;
                m_p = stringEnd(&escaped) + 1;
                // Jumps to the loop's test; depth is at least 1 here, because the first byte was a
                // bracket.
                continue;
            }
            if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                --depth;
            }
            ++m_p;
        } while (depth > 0);
        return;
    }
    }
}

bool JsonReader::readBool()
{
    const bool b = *m_p == 't';
    m_p += b ? 4 : 5;
    return b;
}

double JsonReader::readNumber()
{
    skipSpace();
    const char* start = m_p;
    while (m_p < m_end && ((*m_p >= '0' && *m_p <= '9') || *m_p == '-' || *m_p == '+' || *m_p == '.' || *m_p == 'e' || *m_p == 'E')) {
        ++m_p;
    }
    double d = 0;
    std::from_chars(start, m_p, d); // out of range only for tiny numbers: zero
    return d;
}

// The closing quote of the string at m_p.
const char* JsonReader::stringEnd(bool* escaped) const
{
    const char* p = m_p + 1;
    for (;;) {
        // Eight bytes per step while none is a quote or backslash; the size test keeps load()
        // inside the text. The byte loop below has no such test and stops at the closing quote at
        // the latest.
        while (m_end - p >= 8 && !anyQuoteOrEscape(load(p))) {
            p += 8;
        }
        while (!kBytes.quoteOrEscape[static_cast<unsigned char>(*p)]) {
            ++p;
        }
        const char c = *p;
        if (c == '"') {
            return p;
        }
        if (c == '\\') {
            *escaped = true;
            p += 2;
            continue;
        }
        ++p;
    }
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Setting bit 0x20 folds A-F to a-f: 'B' becomes 'b', giving 11. Meaningful only for hex
    // digits.
    return (c | 0x20) - 'a' + 10;
}

void appendUtf8(QByteArray& out, char32_t u)
{
    if (u < 0x80) {
        out.append(char(u));
    } else if (u < 0x800) {
        out.append(char(0xC0 | (u >> 6)));
        out.append(char(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out.append(char(0xE0 | (u >> 12)));
        out.append(char(0x80 | ((u >> 6) & 0x3F)));
        out.append(char(0x80 | (u & 0x3F)));
    } else {
        out.append(char(0xF0 | (u >> 18)));
        out.append(char(0x80 | ((u >> 12) & 0x3F)));
        out.append(char(0x80 | ((u >> 6) & 0x3F)));
        out.append(char(0x80 | (u & 0x3F)));
    }
}

} // namespace

// Unescapes [from, to) into UTF-8. A lone surrogate escape becomes U+FFFD here; readString
// keeps it as it was.
void JsonReader::unescape(const char* from, const char* to, QByteArray& out) const
{
    out.clear();
    for (const char* p = from; p < to;) {
        if (*p != '\\') {
            out.append(*p++);
            continue;
        }
        const char e = p[1];
        if (e != 'u') {
            switch (e) {
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            // Quote, backslash and slash stand for themselves.
            default:
                out.append(e);
                break;
            }
            p += 2;
            continue;
        }
        char32_t u = char32_t((hexValue(p[2]) << 12) | (hexValue(p[3]) << 8) | (hexValue(p[4]) << 4) | hexValue(p[5]));
        p += 6;
        if (u >= 0xD800 && u <= 0xDBFF && to - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            const char32_t lo = char32_t((hexValue(p[2]) << 12) | (hexValue(p[3]) << 8) | (hexValue(p[4]) << 4) | hexValue(p[5]));
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                p += 6;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        appendUtf8(out, u);
    }
}

QString JsonReader::readString()
{
    skipSpace();
    bool escaped = false;
    const char* end = stringEnd(&escaped);
    const char* start = m_p + 1;
    m_p = end + 1;
    if (!escaped) {
        return QString::fromUtf8(start, end - start);
    }
    // UTF-16 built by hand so escaped lone surrogates survive as they were sent.
    QString out;
    out.reserve(end - start);
    for (const char* p = start; p < end;) {
        const char* run = p;
        while (p < end && *p != '\\') {
            ++p;
        }
        if (p > run) {
            out += QString::fromUtf8(run, p - run);
        }
        if (p >= end) {
            break;
        }
        const char e = p[1];
        if (e == 'u') {
            out += QChar(char16_t((hexValue(p[2]) << 12) | (hexValue(p[3]) << 8) | (hexValue(p[4]) << 4) | hexValue(p[5])));
            p += 6;
            continue;
        }
        QByteArray one;
        // Only two-byte escapes get here, and each yields one ASCII byte.
        unescape(p, p + 2, one);
        out += QLatin1Char(one.at(0));
        p += 2;
    }
    return out;
}

QByteArrayView JsonReader::readStringUtf8(QByteArray& scratch)
{
    skipSpace();
    bool escaped = false;
    const char* end = stringEnd(&escaped);
    const char* start = m_p + 1;
    m_p = end + 1;
    if (!escaped) {
        return QByteArrayView(start, end - start);
    }
    unescape(start, end, scratch);
    return QByteArrayView(scratch);
}

bool JsonReader::nextElement()
{
    skipSpace();
    if (*m_p == ']') {
        ++m_p;
        return false;
    }
    // The comma is skipped rather than demanded, since the first element has none.
    if (*m_p == ',') {
        ++m_p;
    }
    return true;
}

bool JsonReader::nextMember(QByteArray& key)
{
    skipSpace();
    if (*m_p == '}') {
        ++m_p;
        return false;
    }
    if (*m_p == ',') {
        ++m_p;
        skipSpace();
    }
    const QByteArrayView k = readStringUtf8(key);
    // An escaped name was already unescaped into key. A plain one is a view into the text and is
    // copied, so key holds the name either way.
    if (k.data() != key.constData()) {
        key.resize(k.size());
        std::memcpy(key.data(), k.data(), k.size());
    }
    skipSpace();
    ++m_p; // the colon
    return true;
}

} // namespace rpc
