#pragma once

#include "PacketLayouts.h"

#include <QString>

namespace server {

// A stored table that a record set's change set writes to: its columns are the record set's
// fields (name, kind, size) and one of them is the key.
struct TableLayout {
    QString table;
    QString key;
    classlib::TFieldDefs columns;
    QString recordName; // how a refusal names one row: "O lançamento", "A conta contábil", ...
    int columnIndex(const QString& name) const; // -1 when absent (case-insensitive)
};

// The packets' field lists (shared with the screen) and the tables behind them.
namespace layouts {
using namespace ::layouts;

const TableLayout& adjustments();   // LANCPARTEA
const TableLayout& accountLines();  // CONTASLANCPARTEA
const TableLayout& linkedEntries(); // LANCCONTLALUR

// "CDEMPRESA, DTLANCAMENT, ..." for a SELECT or INSERT of those fields.
QString columnList(const classlib::TFieldDefs& fields, const QString& prefix = {});
// "?, ?, ..." for the values of an INSERT.
QString placeholders(int count);
} // namespace layouts

} // namespace server
