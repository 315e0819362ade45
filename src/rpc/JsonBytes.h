#pragma once

#include <QtGlobal>
#include <cstring>

// Byte classes of JSON strings, shared by the reader and its validation pass.
namespace rpc::jsonbytes {

// Bytes a string scan has to stop at: quote, backslash, control characters, non-ASCII.
struct ByteTable {
    bool special[256] = {};
    bool quoteOrEscape[256] = {};
    constexpr ByteTable()
    {
        for (int c = 0; c < 256; ++c) {
            special[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
            quoteOrEscape[c] = c == '"' || c == '\\';
        }
    }
};
inline constexpr ByteTable kBytes;

// Eight bytes at a time: whether any of them needs a closer look.
constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHigh = 0x8080808080808080ULL;

inline quint64 load(const char* p)
{
    quint64 x;
    std::memcpy(&x, p, 8);
    return x;
}

inline quint64 hasByte(quint64 x, unsigned char c)
{
    const quint64 y = x ^ (kOnes * c);
    return (y - kOnes) & ~y & kHigh;
}

inline bool anyQuoteOrEscape(quint64 x)
{
    return (hasByte(x, '"') | hasByte(x, '\\')) != 0;
}

inline bool anySpecial(quint64 x)
{
    // High bit set, or below 0x20, or a quote or backslash.
    return ((x & kHigh) | ((x - kOnes * 0x20) & ~x & kHigh) | hasByte(x, '"') | hasByte(x, '\\')) != 0;
}

} // namespace rpc::jsonbytes
