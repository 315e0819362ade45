#pragma once

#include "ReportLayout.h"
#include "ReportModel.h"

class QPagedPaintDevice;
class QPainter;

namespace reports {

// Draws the pages of a report model. Text goes out as glyph runs of the layout's raw fonts
// (the widths the model measured), one run a font a page, which keeps a long register quick
// to write as PDF. Worker threads lay pages out; only the calling thread paints.
class ReportPainter {
public:
    ReportPainter(const ReportModel& model, const ReportLayout& layout) : m_model(model), m_layout(layout) {}

    // Draws one page (0-based) in the device's own units, from the paper's top-left.
    void drawPage(QPainter& painter, int page) const;

    // Sets the device to A4 portrait without margins and draws pages first..last (0-based,
    // inclusive; -1 for the last page). False when painting could not begin on the device.
    bool drawAll(QPagedPaintDevice* device, int first = 0, int last = -1) const;

    // Sets A4 portrait without margins on a paged device (done by drawAll; a preview's
    // printer needs it before the preview is laid out).
    static void preparePage(QPagedPaintDevice* device);

private:
    struct Prepared;
    Prepared prepare(int page, double k) const; // thread-safe: reads the model and the layout
    const ReportModel& m_model;
    const ReportLayout& m_layout;
};

} // namespace reports
