#pragma once

#include "Finding.h"

#include <QByteArray>
#include <QString>

namespace ecf {

// The findings as the command and the host hand them out. Texts in UTF-8.
namespace findingsFormat {
QString taxName(const QString& tax); // "IRPJ" / "CSLL"
// One line per finding, then a count ("2 erros, 1 aviso."), or "Nenhuma inconsistência encontrada.".
QString text(const Findings& findings);
QString summary(const Findings& findings);
// {"errors":n,"warnings":n,"findings":[{"severity":"erro",...}]}
QByteArray json(const Findings& findings);
// A header line and one line per finding, ";"-separated (the pt_BR spreadsheet habit), fields
// quoted where needed.
QString csv(const Findings& findings);
// The columns of the table and of the CSV, in order.
QStringList columns();
QStringList cells(const Finding& f);
} // namespace findingsFormat

} // namespace ecf
