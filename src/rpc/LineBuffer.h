#pragma once

#include <QByteArray>

namespace rpc {

// Bytes received on a newline-framed connection. Whole lines are taken off the front; bytes
// already searched for a newline are not searched again when more arrive.
class LineBuffer {
public:
    void append(const QByteArray& bytes);

    // Index of the next newline, or -1 while no whole line is buffered.
    qsizetype nextNewline();

    // Takes the line ending at newline (from nextNewline()) off the front, without the newline.
    QByteArray take(qsizetype newline);

    qsizetype size() const { return m_bytes.size(); }
    void clear();

private:
    QByteArray m_bytes;
    qsizetype m_scanned = 0; // bytes of m_bytes already known to hold no newline
};

} // namespace rpc
