/*
 * Checks a whole text against the JSON grammar by recursive descent, building nothing but the
 * optional member list. The method for each construct starts with m_p on its first byte and leaves
 * it just behind the last, while the callers skip the space between. The first problem throws a
 * Failure with the message and the position, which check() turns into false, text and offset, so
 * no method returns a status. Validated text is what JsonReader's navigation takes for granted.
 */
#include "JsonValidator.h"

#include "JsonBytes.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace rpc {

namespace {

using namespace jsonbytes;

// Deeper nesting is refused before it can exhaust the stack of any recursive walk.
constexpr int kMaxDepth = 512;

// what points to a string literal, so it outlives the throw; where lies within the checked text.
struct Failure {
    const char* what;
    const char* where;
};

class Validator {
public:
    Validator(const char* begin, const char* end, JsonReader::Members* members)
        : m_begin(begin), m_p(begin), m_end(end), m_members(members)
    {
    }

    void document()
    {
        space();
        // The outermost container gets depth 1, which is what the member listing tests for.
        value(0);
        space();
        if (m_p != m_end) {
            fail("garbage at the end of the document");
        }
    }

private:
    [[noreturn]] void fail(const char* what) { throw Failure{what, m_p}; }

    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) {
            ++m_p;
        }
    }

    void literal(const char* word, qsizetype n)
    {
        // The length is tested first, so memcmp cannot read beyond the end. Only the prefix is
        // compared: the x of nullx is caught by whoever expects a separator or the end.
        if (m_end - m_p < n || std::memcmp(m_p, word, n) != 0) {
            fail("illegal value");
        }
        m_p += n;
    }

    void value(int depth)
    {
        if (m_p >= m_end) {
            fail("illegal value");
        }
        switch (*m_p) {
        case '{':
            object(depth + 1);
            return;
        case '[':
            array(depth + 1);
            return;
        case '"':
            string();
            return;
        case 'n':
            literal("null", 4);
            return;
        case 't':
            literal("true", 4);
            return;
        case 'f':
            literal("false", 5);
            return;
        // Any other byte goes to number(), which rejects it as an illegal value unless it starts a
        // number. That also catches the ] after a trailing comma in an array.
        default:
            number();
            return;
        }
    }

    void object(int depth)
    {
        // 512 nested containers pass, the 513th is refused.
        if (depth > kMaxDepth) {
            fail("too deeply nested document");
        }
        ++m_p;
        space();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return;
        }
        for (;;) {
            // Also reached after a comma, so a closing brace there is an error and no trailing
            // comma is accepted.
            if (m_p >= m_end || *m_p != '"') {
                fail(m_p >= m_end ? "unterminated object" : "illegal value");
            }
            const char* name = m_p;
            string();
            // Only members of an outermost object have depth 1: an object inside an outermost
            // array is at depth 2. string() has just validated the name, so JsonReader can decode
            // it. A repeated name is listed each time.
            if (depth == 1 && m_members) {
                JsonReader key(name, m_p - name);
                QByteArray scratch;
                const QByteArrayView text = key.readStringUtf8(scratch);
                // The position is not known yet; it is filled in once the colon and space are
                // passed.
                m_members->append(JsonReader::Member{text.toByteArray(), 0});
            }
            space();
            if (m_p >= m_end || *m_p != ':') {
                fail(m_p >= m_end ? "unterminated object" : "missing name separator");
            }
            ++m_p;
            space();
            if (m_p >= m_end) {
                fail("unterminated object");
            }
            if (depth == 1 && m_members) {
                // last() is still this member, since deeper objects add nothing to the list.
                m_members->last().pos = m_p - m_begin;
            }
            value(depth);
            space();
            if (m_p >= m_end) {
                fail("unterminated object");
            }
            if (*m_p == '}') {
                ++m_p;
                return;
            }
            if (*m_p != ',') {
                fail("missing value separator");
            }
            ++m_p;
            space();
        }
    }

    void array(int depth)
    {
        if (depth > kMaxDepth) {
            fail("too deeply nested document");
        }
        ++m_p;
        space();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return;
        }
        for (;;) {
            if (m_p >= m_end) {
                fail("unterminated array");
            }
            value(depth);
            space();
            if (m_p >= m_end) {
                fail("unterminated array");
            }
            if (*m_p == ']') {
                ++m_p;
                return;
            }
            if (*m_p != ',') {
                fail("missing value separator");
            }
            ++m_p;
            space();
        }
    }

    static bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static bool cont(unsigned char c) { return (c & 0xC0) == 0x80; }

    void string()
    {
        ++m_p;
        for (;;) {
            // anySpecial() does not miss a byte that needs attention, so a negative answer lets
            // all eight be skipped.
            while (m_end - m_p >= 8 && !anySpecial(load(m_p))) {
                m_p += 8;
            }
            while (m_p < m_end && !kBytes.special[static_cast<unsigned char>(*m_p)]) {
                ++m_p;
            }
            if (m_p >= m_end) {
                fail("unterminated string");
            }
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return;
            }
            if (c < 0x20) {
                fail("illegal value");
            }
            if (c == '\\') {
                if (m_end - m_p < 2) {
                    fail("unterminated string");
                }
                const char e = m_p[1];
                if (e == 'u') {
                    // Only the four hex digits are checked, not whether a surrogate has its
                    // partner: a lone one passes.
                    if (m_end - m_p < 6 || !isHex(m_p[2]) || !isHex(m_p[3]) || !isHex(m_p[4]) || !isHex(m_p[5])) {
                        fail("illegal escape sequence");
                    }
                    m_p += 6;
                } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                    m_p += 2;
                } else {
                    fail("illegal escape sequence");
                }
                continue;
            }
            if (c < 0x80) {
                ++m_p;
                continue;
            }
            utf8(c);
        }
    }

    // One multi-byte sequence: no overlong forms, no surrogates, nothing above U+10FFFF.
    void utf8(unsigned char c)
    {
        const auto* u = reinterpret_cast<const unsigned char*>(m_p);
        const qsizetype left = m_end - m_p;
        qsizetype n = 0;
        // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF, so they
        // are no lead bytes here.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
        } else {
            fail("invalid UTF-8 string");
        }
        // Tested before the loop below reads the following bytes, which may lie beyond the end.
        if (left < n) {
            fail("invalid UTF-8 string");
        }
        for (qsizetype i = 1; i < n; ++i) {
            if (!cont(u[i])) {
                fail("invalid UTF-8 string");
            }
        }
        // These four lead bytes narrow the second byte: E0 80 and F0 80 would be overlong, ED A0
        // starts the surrogates, F4 90 is U+110000.
        if ((c == 0xE0 && u[1] < 0xA0) || (c == 0xED && u[1] > 0x9F) || (c == 0xF0 && u[1] < 0x90) || (c == 0xF4 && u[1] > 0x8F)) {
            fail("invalid UTF-8 string");
        }
        m_p += n;
    }

    void number()
    {
        const char* p = m_p;
        auto digit = [&](const char* q) { return q < m_end && *q >= '0' && *q <= '9'; };
        if (p < m_end && *p == '-') {
            ++p;
        }
        if (!digit(p)) {
            fail("illegal value");
        }
        // A leading zero ends the integer part: in 012 the number is 0, and the caller then finds
        // the 1 where a separator or the end should be.
        if (*p == '0') {
            ++p;
        } else {
            while (digit(p)) {
                ++p;
            }
        }
        if (p < m_end && *p == '.') {
            ++p;
            if (!digit(p)) {
                // Moves the reported offset to where the digit is missing.
                m_p = p;
                fail("illegal number");
            }
            while (digit(p)) {
                ++p;
            }
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < m_end && (*p == '+' || *p == '-')) {
                ++p;
            }
            if (!digit(p)) {
                m_p = p;
                fail("illegal number");
            }
            while (digit(p)) {
                ++p;
            }
        }
        double d = 0;
        // The grammar is settled by now; the conversion only finds out whether the value fits a
        // double.
        const auto r = std::from_chars(m_p, p, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small rounds to zero; too large has no value.
            const char* e = m_p;
            while (e < p && *e != 'e' && *e != 'E') {
                ++e;
            }
            // 1e-400 passes as too small and 1e400 is refused. e[1] exists, because an exponent
            // has at least one digit by now.
            if (e == p || e[1] != '-') {
                fail("illegal number");
            }
        } else if (r.ec != std::errc() || !std::isfinite(d)) {
            fail("illegal number");
        }
        m_p = p;
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    JsonReader::Members* m_members;
};

} // namespace

bool JsonValidator::check(QString* error, qsizetype* offset) const
{
    try {
        Validator(m_begin, m_end, m_members).document();
        return true;
    } catch (const Failure& f) {
        *error = QString::fromLatin1(f.what);
        *offset = f.where - m_begin;
        return false;
    }
}

} // namespace rpc
