#include "ReportPainter.h"

#include <QFont>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace reports {

namespace {

// Collects the glyphs of one font for a page and draws them in one run. A text with a
// character the font lacks is drawn by the painter's own text path, which falls back to
// another font.
class GlyphBatch {
public:
    explicit GlyphBatch(const QRawFont& font) : m_font(font) {}

    void add(const QString& text, double x, double baseline)
    {
        const QList<quint32> glyphs = m_font.glyphIndexesForString(text);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (glyphs.at(i) == 0 && !text.at(i).isSpace()) {
                m_fallback.append({text, QPointF(x, baseline)});
                return;
            }
        }
        const QList<QPointF> advances = m_font.advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            m_glyphs.append(glyphs.at(i));
            m_positions.append(QPointF(x, baseline));
            x += advances.at(i).x();
        }
    }

    void flush(QPainter& painter)
    {
        if (!m_glyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(m_font);
            run.setGlyphIndexes(m_glyphs);
            run.setPositions(m_positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
            m_glyphs.clear();
            m_positions.clear();
        }
        if (!m_fallback.isEmpty()) {
            QFont font(m_font.familyName());
            font.setWeight(m_font.weight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
            // The painter's unit is a point: a point size in device pixels of that unit.
            font.setPointSizeF(m_font.pixelSize() * 72.0 / painter.device()->logicalDpiY());
            painter.setFont(font);
            for (const auto& [text, at] : m_fallback) {
                painter.drawText(at, text);
            }
            m_fallback.clear();
        }
    }

private:
    const QRawFont& m_font;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
    QList<std::pair<QString, QPointF>> m_fallback;
};

struct PageText {
    GlyphBatch regular, bold, title;
    PageText(const ReportLayout& l) : regular(l.font(false)), bold(l.font(true)), title(l.titleFont()) {}
    GlyphBatch& of(bool isBold) { return isBold ? bold : regular; }
    void flush(QPainter& p)
    {
        regular.flush(p);
        bold.flush(p);
        title.flush(p);
    }
};

} // namespace

void ReportPainter::drawPage(QPainter& painter, int page) const
{
    const ReportLayout& l = m_layout;
    const double left = l.margins().left();
    const double right = left + l.contentWidth();
    const double top = l.margins().top();
    const double ascent = l.fontSize();
    PageText text(l);
    painter.save();
    painter.setPen(QPen(Qt::black, 0.5));

    // Header: title, report, company and tax, period, the adjustments' column headings.
    double y = top;
    text.title.add(m_model.title(), left, y + 10);
    y += 16;
    text.bold.add(m_model.subtitle(), left, y + ascent);
    y += 12;
    text.regular.add(m_model.companyLine(), left, y + ascent);
    const QString tax = m_model.taxLine();
    text.regular.add(tax, right - l.width(tax, false), y + ascent);
    y += 10;
    text.regular.add(m_model.periodLine(), left, y + ascent);
    y += 14;
    const QList<ReportColumn>& headingColumns = l.columns(RowKind::Adjustment);
    const QStringList headings = l.adjustmentHeadings();
    for (int c = 0; c < headings.size(); ++c) {
        const ReportColumn& col = headingColumns.at(c);
        const double x = col.right ? left + col.x + col.width - l.width(headings.at(c), true) : left + col.x;
        text.bold.add(headings.at(c), x, y + ascent);
    }
    y += 11;
    painter.drawLine(QPointF(left, y), QPointF(right, y));
    y = top + l.headerHeight();

    // Rows.
    const ReportPage& p = m_model.pages().at(page);
    const bool detailed = m_model.kind() == ReportKind::Detailed;
    for (int r = p.firstRow; r < p.firstRow + p.rowCount; ++r) {
        const ReportRow& row = m_model.rows().at(r);
        if (row.kind == RowKind::Total && row.total == 0) {
            painter.drawLine(QPointF(left, y), QPointF(right, y));
        } else if (detailed && row.kind == RowKind::Adjustment && r > p.firstRow) {
            painter.drawLine(QPointF(left, y), QPointF(right, y));
        }
        const bool bold = l.boldRow(row.kind);
        const QList<ReportColumn>& columns = l.columns(row.kind);
        const QStringList cells = m_model.cells(row);
        for (int c = 0; c < columns.size() && c < cells.size(); ++c) {
            const ReportColumn& col = columns.at(c);
            const QStringList lines = l.wrap(cells.at(c), col.width, bold);
            double baseline = y + l.rowPadding() + ascent;
            for (const QString& line : lines) {
                const double x = col.right ? left + col.x + col.width - l.width(line, bold) : left + col.x;
                text.of(bold).add(line, x, baseline);
                baseline += l.lineHeight();
            }
        }
        y += l.rowHeight(row.height);
    }

    // Footer.
    const double footer = l.pageSize().height() - l.margins().bottom() - l.footerHeight();
    painter.drawLine(QPointF(left, footer + 3), QPointF(right, footer + 3));
    const QString pageText = ReportModel::pageLine(page + 1, int(m_model.pages().size()));
    text.regular.add(pageText, right - l.width(pageText, false), footer + 4 + ascent + 2);
    text.flush(painter);
    painter.restore();
}

void ReportPainter::preparePage(QPagedPaintDevice* device)
{
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

bool ReportPainter::drawAll(QPagedPaintDevice* device, int first, int last) const
{
    preparePage(device);
    const int count = int(m_model.pages().size());
    if (last < 0 || last >= count) {
        last = count - 1;
    }
    first = std::max(0, first);
    QPainter painter;
    if (!painter.begin(device)) {
        return false;
    }
    // One unit a point, whatever the device's resolution.
    const double scale = device->logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            device->newPage();
        }
        drawPage(painter, page);
    }
    return painter.end();
}

} // namespace reports
