#pragma once

#include "DataPacket.h"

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

// Field lists of the packets the screen binds by name, and the tables behind them.
namespace layouts {
const classlib::TFieldDefs& lancParteA();
const classlib::TFieldDefs& tabelas();
const classlib::TFieldDefs& contasLancParteA();
const classlib::TFieldDefs& lancCont();
const classlib::TFieldDefs& pesquisaLancCont();
const classlib::TFieldDefs& replicacao();
const classlib::TFieldDefs& tabelaImportada(); // what setTabelas receives

const TableLayout& adjustments();  // LANCPARTEA
const TableLayout& accountLines(); // CONTASLANCPARTEA
const TableLayout& linkedEntries(); // LANCCONTLALUR

// "CDEMPRESA, DTLANCAMENT, ..." for a SELECT of those fields.
QString columnList(const classlib::TFieldDefs& fields, const QString& prefix = {});
} // namespace layouts

} // namespace server
