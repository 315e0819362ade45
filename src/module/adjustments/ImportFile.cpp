/*
 * Turns the bytes of an import file into decoded lines. load() reads the file and hands its bytes
 * to loadBytes(), which refuses NUL bytes, drops a leading byte-order mark, cuts the rest with
 * splitLines() and gives each line to decode(). That one asks isValidUtf8() which character set
 * applies. The static functions keep no state; only the two loaders change the members.
 */
#include "ImportFile.h"

#include <QFile>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes keep their
// C1 code points, as the platform's own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

bool ImportFile::isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int cp = 0;
        unsigned int min = 0;
        // C0 and C1 could only begin overlong forms, so two-byte leads start at C2. Each branch
        // keeps the payload bits of the lead and the smallest code point its length may carry.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so a sequence cut off by the end is
        // refused before p is read past it: a lone C3 gives 0 + 1 >= 1.
        if (i + extra >= n) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9, "é".
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

QString ImportFile::decodeWindows1252(const QByteArray& bytes)
{
    // One byte gives exactly one QChar, so the size is known beforehand; the loop must write every
    // position because the buffer starts uninitialized.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = src[i];
        dst[i] = (c >= 0x80 && c <= 0x9F) ? QChar(kCp1252High[c - 0x80]) : QChar(char16_t(c));
    }
    return out;
}

QString ImportFile::decode(const QByteArray& bytes, bool* utf8)
{
    const bool isUtf8 = isValidUtf8(bytes);
    if (utf8) {
        *utf8 = isUtf8;
    }
    // The fallback cannot fail, since every byte value has a character there.
    if (!isUtf8) {
        return decodeWindows1252(bytes);
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    return QString::fromUtf8(bytes);
}

QList<QByteArray> ImportFile::splitLines(const QByteArray& bytes)
{
    // CR and LF never occur inside a UTF-8 or Windows-1252 character, so the bytes can be cut
    // before they are decoded.
    QList<QByteArray> lines;
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    // Empty lines in the middle are kept, while a final break adds none: "a\r\n\r\nb\n" gives "a",
    // "" and "b". Empty input gives no lines.
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes.at(end) != '\n' && bytes.at(end) != '\r') {
            ++end;
        }
        lines.append(bytes.mid(start, end - start));
        if (end < n && bytes.at(end) == '\r' && end + 1 < n && bytes.at(end + 1) == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}

bool ImportFile::loadBytes(const QByteArray& bytes)
{
    m_lines.clear();
    m_error.clear();
    m_utf8 = true;
    // Checked before any decoding, because NUL is valid UTF-8 and would pass isValidUtf8().
    if (bytes.contains('\0')) {
        m_status = Status::NotText;
        return false;
    }
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    // Each line is decoded on its own: one line in another character set cannot change how
    // the others read.
    for (const QByteArray& line : splitLines(text)) {
        bool utf8 = true;
        m_lines.append(decode(line, &utf8));
        m_utf8 = m_utf8 && utf8;
    }
    m_status = Status::Ok;
    return true;
}

bool ImportFile::load(const QString& path)
{
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_status = Status::CannotRead;
        m_error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() does not report a failure itself; without this test a partly read file would be
    // taken as complete.
    if (file.error() != QFileDevice::NoError) {
        m_status = Status::CannotRead;
        m_error = file.errorString();
        return false;
    }
    return loadBytes(bytes);
}
