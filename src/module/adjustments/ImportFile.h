#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The text of an import file, decoded and split into lines.
// Character set, decided line by line: a line whose bytes are valid UTF-8 is read as UTF-8,
// any other as Windows-1252, so files written by older tools keep their accents and one row
// typed elsewhere does not garble the others (a leading byte-order mark is dropped). A file
// holding a NUL byte is not a text file and is refused.
// Lines end with "\n", "\r\n" or "\r" alone; the break that ends the last line does not start
// another one.
class ImportFile {
public:
    enum class Status { Ok, CannotRead, NotText };

    // Reads the whole file. On failure status() says why and errorString() holds the
    // platform's reason for an unreadable file.
    bool load(const QString& path);
    // Same, from bytes already in memory (what load() does after reading).
    bool loadBytes(const QByteArray& bytes);

    Status status() const { return m_status; }
    QString errorString() const { return m_error; }
    // Every line was UTF-8.
    bool wasUtf8() const { return m_utf8; }

    // Every line of the file, the header included.
    const QStringList& lines() const { return m_lines; }
    // The table rows: every line after the header.
    qsizetype rowCount() const { return m_lines.isEmpty() ? 0 : m_lines.size() - 1; }
    const QString& row(qsizetype i) const { return m_lines.at(i + 1); }

    static bool isValidUtf8(const QByteArray& bytes);
    static QString decodeWindows1252(const QByteArray& bytes);
    static QString decode(const QByteArray& bytes, bool* utf8 = nullptr);
    static QList<QByteArray> splitLines(const QByteArray& bytes);

private:
    Status m_status = Status::Ok;
    QString m_error;
    bool m_utf8 = true;
    QStringList m_lines;
};
