#pragma once

#include <QString>

namespace reports {

class ReportModel;

// Writes the report as a workbook: the sheet "Lançamentos" (one row an adjustment), for a
// detailed report the sheet "Contas e Lançamentos" (one row a linked entry, with its account
// line; a line without entries gets a row of its own), and "Resumo" (selection and totals).
// Amounts are numbers shown with two decimals, dates are dates; each list sheet has a frozen
// header row and filters. Lista Parte B has "Contas da Parte B" and "Lançamentos da Parte B"
// instead. False, with the reason in errorText, when the file was not written.
bool writeXlsx(const ReportModel& model, const QString& path, QString* errorText);

} // namespace reports
