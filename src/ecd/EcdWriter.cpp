/*
 * Turns records into delimited lines and keeps the running counts that the closing records report.
 * A generator calls record for its lines and finish once at the end; both go through line, the one
 * place that writes and counts. A change in a type's first character closes the block before it,
 * so the records of one block must come together.
 */
#include "EcdWriter.h"

namespace ecd {

EcdWriter::EcdWriter(QIODevice& out, Encoding encoding, QByteArray lineEnd)
    : m_out(out), m_encoding(encoding), m_end(std::move(lineEnd))
{
}

QString EcdWriter::money(Cents c)
{
    // 123456 gives 1234,56 and 5 gives 0,05, as the cents are padded to two digits.
    return QStringLiteral("%1,%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

void EcdWriter::line(const QString& type, const QStringList& fields)
{
    QString text = QLatin1Char('|') + type + QLatin1Char('|');
    for (const QString& f : fields) {
        text += f;
        text += QLatin1Char('|');
    }
    m_out.write(m_encoding == Encoding::Utf8 ? text.toUtf8() : text.toLatin1());
    m_out.write(m_end);
    ++m_lines;
    ++m_blockLines;
    if (!m_perType.contains(type)) {
        m_typeOrder << type;
    }
    ++m_perType[type];
}

void EcdWriter::record(const QString& type, const QStringList& fields)
{
    const QChar block = type.at(0);
    if (block != m_block) {
        if (!m_block.isNull()) {
            closeBlock();
        }
        m_block = block;
        m_blockLines = 0;
    }
    line(type, fields);
}

void EcdWriter::closeBlock()
{
    if (m_block.isNull()) {
        return;
    }
    // Plus one because line counts the x990 itself after this text is built.
    line(m_block + QStringLiteral("990"), {QString::number(m_blockLines + 1)});
    m_block = QChar();
    m_blockLines = 0;
}

void EcdWriter::finish()
{
    closeBlock();
    m_block = QLatin1Char('9');
    m_blockLines = 0;
    line(QStringLiteral("9001"), {QStringLiteral("0")});
    // 9900 lists every type, itself, 9990 and 9999 included.
    QStringList types = m_typeOrder;
    for (const char* t : {"9900", "9990", "9999"}) {
        if (!types.contains(QLatin1String(t))) {
            types << QString::fromLatin1(t);
        }
    }
    // One 9900 goes out per type, so this is also the count of 9900 lines: 0000, 0001 and 0990
    // with 9001, 9900, 9990 and 9999 make 7.
    const qint64 own = types.size();
    for (const QString& t : types) {
        qint64 n = m_perType.value(t);
        if (t == QLatin1String("9900")) {
            n = own;
        } else if (t == QLatin1String("9990") || t == QLatin1String("9999")) {
            n = 1;
        }
        line(QStringLiteral("9900"), {t, QString::number(n)});
    }
    line(QStringLiteral("9990"), {QString::number(m_blockLines + 1)});
    // With those 7 types on one line each before block 9, 3 + 1 + 7 + 1 lines are out and 9999
    // says 13.
    line(QStringLiteral("9999"), {QString::number(m_lines + 1)});
    m_block = QChar();
}

} // namespace ecd
