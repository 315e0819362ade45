/*
 * Cuts a device's bytes into lines and turns each into text. next scans the unread part of the
 * current block, calls fill when it runs out, and gathers a line that spans blocks in a buffer of
 * its own. decode sees the bytes once the line is whole, so a block boundary cannot split a
 * character.
 */
#include "LineSource.h"

#include "EcdError.h"

#include <QStringDecoder>

namespace ecd {

namespace {
QString decode(const QByteArray& bytes)
{
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return QString::fromLatin1(bytes);
    }
    // Stateless makes a sequence cut off at the end of the line an error instead of pending input.
    // The bytes C3 4F, Latin-1 for ÃO, fail here and the whole line falls back to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes);
}
} // namespace

bool LineSource::fill()
{
    if (m_eof) {
        return false;
    }
    if (m_pos > 0) {
        m_block.remove(0, m_pos);
        m_pos = 0;
    }
    const QByteArray more = m_device.read(64 * 1024);
    if (more.isEmpty()) {
        m_eof = true;
        return false;
    }
    m_block += more;
    return true;
}

bool LineSource::next(QString& line)
{
    QByteArray bytes;
    for (;;) {
        if (m_pos >= m_block.size() && !fill()) {
            // A last line without an end is still returned; an empty rest is no line.
            if (bytes.isEmpty()) {
                return false;
            }
            break;
        }
        // The LF of a CR LF may open the next block, so it is dropped when the following line is
        // asked for.
        if (m_skipLf) {
            m_skipLf = false;
            if (m_block.at(m_pos) == '\n') {
                ++m_pos;
                ++m_consumed;
                continue;
            }
        }
        const char* begin = m_block.constData() + m_pos;
        const char* end = m_block.constData() + m_block.size();
        const char* p = begin;
        while (p != end && *p != '\n' && *p != '\r') {
            ++p;
        }
        bytes.append(begin, p - begin);
        m_consumed += p - begin;
        m_pos += p - begin;
        // Tested after each piece, so the buffer exceeds the limit by at most one block.
        if (bytes.size() > kMaxLineBytes) {
            throw EcdError(m_lineNumber + 1, QStringLiteral("linha longa demais (mais de %1 bytes); o arquivo não "
                                                            "parece ser uma escrituração em texto.")
                                                 .arg(kMaxLineBytes));
        }
        if (p != end) {
            m_skipLf = *p == '\r';
            ++m_pos;
            ++m_consumed;
            break;
        }
    }
    ++m_lineNumber;
    line = decode(bytes);
    return true;
}

} // namespace ecd
