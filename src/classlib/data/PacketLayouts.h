#pragma once

#include "DataPacket.h"

// The field lists of the packets that travel between the screen and the server, kept once for
// both ends: the server builds its tables, queries and column lists from them, the screen the
// fields of its record sets. Both ends bind fields by name; the order given is the packet's.
namespace layouts {

const classlib::TFieldDefs& lancParteA();       // adjustments (cdsLancParteA, table LANCPARTEA)
const classlib::TFieldDefs& tabelas();          // the standard table as loaded (cdsTabelas)
const classlib::TFieldDefs& tabelaImportada();  // the standard table as setTabelas receives and stores it
const classlib::TFieldDefs& contasLancParteA(); // account lines (cdsContasLancParteA, CONTASLANCPARTEA)
const classlib::TFieldDefs& lancCont();         // linked entries (cdsLancCont, LANCCONTLALUR)
const classlib::TFieldDefs& pesquisaLancCont(); // accounting entries offered by the search
const classlib::TFieldDefs& replicacao();       // accounting entries found for automatic linking
const classlib::TFieldDefs& empresas();         // the company lookup (qryEmpresa, table EMPRESA)
const classlib::TFieldDefs& contCtbl();         // the analytic account lookup (qryContCtbl, table CONTCTBL)
const classlib::TFieldDefs& findings();         // the findings of block M's check

// Part B of the book (GetParteB, getControleParteB).
const classlib::TFieldDefs& contasParteB();   // accounts with the year's opening, movements and closing
const classlib::TFieldDefs& lancParteB();     // movements without Part A (LANCPARTEB)
const classlib::TFieldDefs& movParteA();      // the Part A movements of the accounts (read only)
const classlib::TFieldDefs& controleParteB(); // the balance control, per period

// The field of fields called name (case-insensitive); raises classlib::Exception when there is
// none, since a layout's names are fixed in the code.
const classlib::TFieldDef& field(const classlib::TFieldDefs& fields, const QString& name);

} // namespace layouts
