/*
 * Appends JSON numbers and quoted strings to the end of the caller's byte array. Text is encoded
 * in one pass: space for the longest possible output is claimed first, bytes are stored through a
 * raw pointer without further bounds checks, and the array is then cut back to what was used.
 * Commas and nesting are left to the caller, who must write the pieces in valid order.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>

namespace rpc {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Room for n more bytes, growing geometrically so many small appends stay cheap.
char* reserveTail(QByteArray& out, qsizetype n)
{
    // The returned pointer holds only until the array is next resized, and the added bytes are
    // uninitialised. With 100 bytes held at capacity 120, asking for 50 more reserves max(150,
    // 240) = 240.
    const qsizetype size = out.size();
    if (out.capacity() - size < n) {
        out.reserve(qMax(size + n, 2 * out.capacity()));
    }
    out.resize(size + n);
    return out.data() + size;
}

char* escapeUnit(char* p, char16_t c)
{
    *p++ = '\\';
    *p++ = 'u';
    *p++ = kHex[(c >> 12) & 0xF];
    *p++ = kHex[(c >> 8) & 0xF];
    *p++ = kHex[(c >> 4) & 0xF];
    *p++ = kHex[c & 0xF];
    return p;
}

} // namespace

void JsonWriter::number(double d)
{
    char buf[32];
    std::to_chars_result r;
    // Whole numbers (codes, sequence numbers, amounts in whole units) stay plain integers.
    if (d == 0 && std::signbit(d)) {
        m_out.append("-0.0");
        return;
    }
    // Below 1e15 the cast to long long is exact, and it gives 100000 where the shortest floating
    // form would be 1e+05.
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    } else {
        r = std::to_chars(buf, buf + sizeof buf, d);
    }
    m_out.append(buf, r.ptr - buf);
}

bool JsonWriter::string(const QString& s)
{
    return string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

bool JsonWriter::string(const char16_t* s, qsizetype n)
{
    bool exact = true;
    // An offset, not a pointer, because growing the array may move its data.
    const qsizetype start = m_out.size();
    // Worst case: every unit a \u escape.
    char* const base = reserveTail(m_out, 6 * n + 2);
    char* p = base;
    *p++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *p++ = char(c);
                continue;
            }
            switch (c) {
            case '"':
                *p++ = '\\';
                *p++ = '"';
                break;
            case '\\':
                *p++ = '\\';
                *p++ = '\\';
                break;
            case '\n':
                *p++ = '\\';
                *p++ = 'n';
                break;
            case '\r':
                *p++ = '\\';
                *p++ = 'r';
                break;
            case '\t':
                *p++ = '\\';
                *p++ = 't';
                break;
            case '\b':
                *p++ = '\\';
                *p++ = 'b';
                break;
            case '\f':
                *p++ = '\\';
                *p++ = 'f';
                break;
            default:
                p = escapeUnit(p, c);
                break;
            }
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
                // written as four bytes for two units, well within the six per unit reserved.
                const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
                ++i;
                *p++ = char(0xF0 | (u >> 18));
                *p++ = char(0x80 | ((u >> 12) & 0x3F));
                *p++ = char(0x80 | ((u >> 6) & 0x3F));
                *p++ = char(0x80 | (u & 0x3F));
            } else {
                // A lone surrogate has no UTF-8 form, and strict readers refuse its escape.
                *p++ = char(0xEF);
                *p++ = char(0xBF);
                *p++ = char(0xBD);
                exact = false;
            }
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    *p++ = '"';
    // Drops the unused tail of the worst-case space, which would otherwise end up in the output.
    m_out.resize(start + (p - base));
    return exact;
}

} // namespace rpc
