#pragma once

#include "EcdRecords.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QStringList>
#include <QVector>

namespace ecd {

// Writes an ECD record by record and closes it with the counts the reader checks (x990 of each
// block, 9900 per type, 9999), so a generator only writes the books. Texts go out in Latin-1
// (characters outside it as '?') or UTF-8, each line ended by CR LF, LF or CR.
class EcdWriter {
public:
    enum class Encoding { Latin1, Utf8 };
    EcdWriter(QIODevice& out, Encoding encoding = Encoding::Latin1, QByteArray lineEnd = "\r\n");

    // One record: its type and its fields after it, written as |REG|f1|...|.
    void record(const QString& type, const QStringList& fields);
    // Closes the open block with its x990.
    void closeBlock();
    // Block 9 and 9999; nothing may be written after it.
    void finish();

    static QString date(const QDate& d) { return d.toString(QStringLiteral("ddMMyyyy")); }
    static QString money(Cents c);

private:
    void line(const QString& type, const QStringList& fields);

    QIODevice& m_out;
    Encoding m_encoding;
    QByteArray m_end;
    QChar m_block;
    qint64 m_blockLines = 0;
    qint64 m_lines = 0;
    QHash<QString, qint64> m_perType;
    QStringList m_typeOrder;
};

} // namespace ecd
