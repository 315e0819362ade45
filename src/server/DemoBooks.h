#pragma once

#include <QIODevice>
#include <QString>

namespace server {

// The ECD of a demo company's books for one year, written as a company's bookkeeping program
// would: 0000 with the company's name and CNPJ, the chart (I050, with natures and levels), the
// monthly balances (I150/I155), the general ledger (I200/I250) and the result balances before
// closing (I350/I355), in Latin-1 with CR LF. Deterministic for a company and a year; "01" and
// "02" are the demo's companies (data/ECD_exemplo.txt is company 01's).
class DemoBooks {
public:
    static void write(QIODevice& out, const QString& company, int year);
};

} // namespace server
