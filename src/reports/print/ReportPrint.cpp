/*
 * Sends a report to a printer through ReportPainter, either directly with printReport or from a
 * preview dialog whose paint requests call the same function, so both draw the same pages.
 */
#include "ReportPrint.h"

#include "ScreenFit.h"

#include "ReportPainter.h"

#include <QPrintPreviewWidget>
#include <QPrinter>

namespace reports {

bool printReport(const ReportModel& model, const ReportLayout& layout, QPrinter* printer)
{
    printer->setFullPage(true);
    int first = 0;
    int last = -1;
    // The printer counts pages from 1 and uses 0 for unset, while drawAll counts from 0: pages 3
    // to 5 become 2 to 4, and an unset end becomes -1, the last page.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = printer->fromPage() - 1;
        last = printer->toPage() > 0 ? printer->toPage() - 1 : -1;
    }
    return ReportPainter(model, layout).drawAll(printer, first, last);
}

ReportPreviewDialog::ReportPreviewDialog(std::shared_ptr<const ReportModel> model,
                                         std::shared_ptr<const ReportLayout> layout, QWidget* parent)
    : QPrintPreviewDialog(parent), m_model(std::move(model)), m_layout(std::move(layout))
{
    // The parameters were moved from, so only the members may be used from here on.
    setObjectName(QStringLiteral("frmVisualizacao"));
    setWindowTitle(QStringLiteral("Visualização: ") + m_model->subtitle());
    printer()->setFullPage(true);
    printer()->setDocName(m_model->kind() == ReportKind::Detailed ? QStringLiteral("Lista B")
                                                                  : QStringLiteral("Lista A"));
    ReportPainter::preparePage(printer());
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { printReport(*m_model, *m_layout, p); });
    classlib::fitToScreen(this, QSize(900, 1000));
}

int ReportPreviewDialog::previewPageCount() const
{
    const auto* widget = findChild<QPrintPreviewWidget*>();
    return widget ? widget->pageCount() : 0;
}

} // namespace reports
