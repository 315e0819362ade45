#pragma once

#include "ReportLayout.h"
#include "ReportModel.h"

#include <QPrintPreviewDialog>
#include <memory>

class QPrinter;

namespace reports {

// Draws the report on a printer: A4 portrait from the paper's corner, the printer's page
// range when the user chose one. False when printing could not begin.
bool printReport(const ReportModel& model, const ReportLayout& layout, QPrinter* printer);

// The print preview of a report, from which the user prints or, choosing a PDF printer, saves
// a PDF. It keeps the model it shows.
class ReportPreviewDialog : public QPrintPreviewDialog {
    Q_OBJECT
public:
    ReportPreviewDialog(std::shared_ptr<const ReportModel> model, std::shared_ptr<const ReportLayout> layout,
                        QWidget* parent = nullptr);

    const ReportModel& model() const { return *m_model; }
    // The preview's page count, once it has been laid out (after show).
    int previewPageCount() const;

private:
    std::shared_ptr<const ReportModel> m_model;
    std::shared_ptr<const ReportLayout> m_layout;
};

} // namespace reports
