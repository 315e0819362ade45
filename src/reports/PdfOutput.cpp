/*
 * Draws a report model into a PDF file and reports failure through the return value and an
 * optional error text.
 */
#include "PdfOutput.h"

#include "ReportModel.h"
#include "ReportPainter.h"

#include <QFile>
#include <QPdfWriter>

namespace reports {

bool writePdf(const ReportModel& model, const ReportLayout& layout, const QString& path, QString* errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (errorText) {
            *errorText = QStringLiteral("não foi possível gravar %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    // The inner block destroys the writer before the file is closed, because it writes to that
    // file.
    bool drawn = false;
    {
        QPdfWriter writer(&file);
        // A tenth of a point a unit: glyphs placed to that are exact to the eye.
        writer.setResolution(720);
        writer.setTitle(model.title() + QStringLiteral(" - ") + model.subtitle());
        writer.setCreator(QStringLiteral("lalur"));
        drawn = ReportPainter(model, layout).drawAll(&writer);
    }
    file.close();
    // Checked after close, so that errors from the final flush count too.
    if (!drawn || file.error() != QFileDevice::NoError) {
        if (errorText) {
            *errorText = QStringLiteral("não foi possível gravar %1").arg(path);
        }
        // Removes the partial file; earlier contents were already truncated on opening.
        file.remove();
        return false;
    }
    return true;
}

} // namespace reports
