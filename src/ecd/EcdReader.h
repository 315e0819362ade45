#pragma once

#include "EcdRecords.h"
#include "EcdSink.h"

#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QStringList>

namespace ecd {

class LineSource;

// Reads an ECD from a device in one pass and hands its books to a sink. It never holds more
// than the chart's codes (analytic or not), the standard histories and the entry being read.
// Every refusal raises EcdError naming the line: not an ECD, a record with fewer fields than
// its layout (1 to 9) has, an entry whose amount is not the sum of its debits or of its
// credits, a line on an account that is not analytic, a date outside the file's period, a
// number or date that does not parse, block counts (x990, 9900, 9999) that do not match.
// Records of unknown types and trailing fields beyond a layout are counted and skipped.
class EcdReader {
public:
    EcdReader(QIODevice& device, EcdSink& sink);
    ~EcdReader();

    // Reads up to 9999; raises EcdError. The tally says what was skipped.
    Tally read();

    // Fields a record of a layout must have, REG included; 0 for a record not checked.
    static int fieldCount(const QString& record, int layout);

private:
    void record(const QStringList& fields);
    void header0000(const QStringList& f);
    void i010(const QStringList& f);
    void i050(const QStringList& f);
    void i051(const QStringList& f);
    void i075(const QStringList& f);
    void i150(const QStringList& f);
    void i155(const QStringList& f);
    void i200(const QStringList& f);
    void i250(const QStringList& f);
    void i350(const QStringList& f);
    void i355(const QStringList& f);
    void counts(const QStringList& f);
    void flushEntry();
    void requireBooks(const QString& record);

    QDate date(const QString& text, const char* field) const;
    QDate periodDate(const QString& text, const char* field) const;
    Cents amount(const QString& text, const char* field) const;
    QChar side(const QString& text, const char* field) const;
    qint64 whole(const QString& text, const char* field) const;
    [[noreturn]] void refuse(const QString& reason) const;

    QIODevice& m_device;
    EcdSink& m_sink;
    LineSource* m_lines = nullptr;
    qint64 m_line = 0;
    Tally m_tally;

    bool m_have0000 = false;
    QStringList m_0000;
    qint64 m_0000Line = 0;
    Header m_header;
    bool m_begun = false;
    bool m_done = false;

    QHash<QString, bool> m_analytic; // I050 code -> analytic
    QString m_lastAccount;           // the I050 an I051 hangs on
    bool m_lastAnalytic = false;
    QHash<QString, QString> m_histories; // I075
    QDate m_balanceStart, m_balanceEnd;
    bool m_haveI150 = false;
    QDate m_resultDate;
    bool m_haveI350 = false;

    bool m_inEntry = false;
    Entry m_entry;

    // Counts: per record type (9900), per block (x990), of block I from I001 (I990).
    // Maps: a count's address stays valid while other types are added.
    QMap<QString, qint64> m_perType;
    QMap<QChar, qint64> m_perBlock;
};

} // namespace ecd
