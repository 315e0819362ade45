#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace ecd {

// The lines of a device, read in blocks: CR LF, LF or CR alone end a line, and only the
// current line and one block are ever held. Each line is decoded as UTF-8 when it is valid
// UTF-8 and as Latin-1 otherwise (a Latin-1 line with accents is almost never valid UTF-8).
class LineSource {
public:
    explicit LineSource(QIODevice& device) : m_device(device) {}

    // The next line, without its end; false at the end of the device.
    bool next(QString& line);
    qint64 lineNumber() const { return m_lineNumber; }
    qint64 bytesRead() const { return m_consumed; }

    // A line longer than this is refused: a file that is not text must not fill the memory.
    static constexpr qsizetype kMaxLineBytes = 1 << 20;

private:
    bool fill();

    QIODevice& m_device;
    QByteArray m_block;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    qint64 m_lineNumber = 0;
    bool m_eof = false;
    bool m_skipLf = false; // the last line ended in CR: an LF right after it belongs to it
};

} // namespace ecd
