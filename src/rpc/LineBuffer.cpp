/*
 * Cuts a byte stream into lines: append bytes, ask for a newline position, then pass it to take
 * before the buffer changes.
 */
#include "LineBuffer.h"

#include <utility>

namespace rpc {

void LineBuffer::append(const QByteArray& bytes)
{
    m_bytes += bytes;
}

qsizetype LineBuffer::nextNewline()
{
    const qsizetype nl = m_bytes.indexOf('\n', m_scanned);
    if (nl < 0) {
        m_scanned = m_bytes.size();
    }
    return nl;
}

QByteArray LineBuffer::take(qsizetype newline)
{
    QByteArray line;
    if (newline + 1 == m_bytes.size()) {
        // The usual case, one whole message: no copy.
        line = std::move(m_bytes);
        line.chop(1);
        m_bytes = QByteArray();
    } else {
        line = m_bytes.left(newline);
        m_bytes.remove(0, newline + 1);
    }
    // The remaining bytes moved to the front and may hold further lines, so the search starts
    // over.
    m_scanned = 0;
    return line;
}

void LineBuffer::clear()
{
    m_bytes.clear();
    m_scanned = 0;
}

} // namespace rpc
