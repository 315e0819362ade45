#pragma once

#include "BlockM.h"
#include "Finding.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

namespace ecf {

// Block M as the file holds it: M001, per period M030 with its M300 lines (each followed by its
// M305, then its M310 each followed by its M312) and M350 lines likewise, then M990 with the
// count of lines from M001 to M990. Amounts with a decimal comma and two decimals, dates
// ddmmaaaa, codes as stored; texts made to fit (ISO-8859-1, no "|", no line break), each
// replacement reported to replacements.
class BlockWriter {
public:
    // Each record as its fields, the record's name first.
    static QVector<QStringList> records(const BlockM& block, Findings* replacements = nullptr);
    // "|M300|2.02|...|" lines ended by CR LF, in ISO-8859-1.
    static QByteArray encode(const QVector<QStringList>& records);
    static QByteArray write(const BlockM& block, Findings* replacements = nullptr);
};

} // namespace ecf
