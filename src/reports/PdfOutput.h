#pragma once

#include <QString>

namespace reports {

class ReportModel;
class ReportLayout;

// Writes every page of the report to a PDF file. False, with the reason in errorText, when
// the file could not be written.
bool writePdf(const ReportModel& model, const ReportLayout& layout, const QString& path, QString* errorText);

} // namespace reports
