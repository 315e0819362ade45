#include "ReportPainter.h"

#include <QFont>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>
#include <future>
#include <thread>

namespace reports {

namespace {

enum FontRole { Regular, Bold, Title, FontRoles };

// The glyphs of one font on a page, placed in device units.
struct Glyphs {
    QList<quint32> indexes;
    QList<QPointF> positions;
    QList<std::pair<QString, QPointF>> fallback; // texts with a character the font lacks
};

// A page laid out and ready to paint. Laying out needs no painter, so pages are laid out on
// worker threads while the painter draws the ones before them.
struct PreparedPage {
    Glyphs glyphs[FontRoles];
    QList<QLineF> rules;
};

// Places a text's glyphs. Glyphs sit on whole device units: the PDF then holds short whole
// numbers for the positions, which it writes and compresses much faster.
void place(Glyphs& out, const ReportFont& font, double k, const QString& text, double x, double baseline)
{
    const qsizetype start = out.indexes.size();
    const double y = std::round(baseline);
    double advance = 0;
    for (const QChar c : text) {
        const quint32 g = font.glyph(c.unicode(), &advance);
        if (g == 0 && !c.isSpace()) {
            out.indexes.resize(start);
            out.positions.resize(start);
            out.fallback.append({text, QPointF(std::round(x), y)});
            return;
        }
        // A space is only its advance: PDF readers find the words by the gaps.
        if (c != QLatin1Char(' ')) {
            out.indexes.append(g);
            out.positions.append(QPointF(std::round(x), y));
        }
        x += advance * k;
    }
}

// The device's raw fonts: the layout's fonts drawn k device units a point.
struct DeviceFonts {
    QRawFont raw[FontRoles];
    DeviceFonts(const ReportLayout& l, double k)
    {
        const ReportFont* fonts[FontRoles] = {&l.font(false), &l.font(true), &l.titleFont()};
        for (int f = 0; f < FontRoles; ++f) {
            raw[f] = fonts[f]->raw();
            raw[f].setPixelSize(fonts[f]->size() * k);
        }
    }
};

void paint(QPainter& painter, PreparedPage& page, const DeviceFonts& fonts, double k)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 0.5 * k));
    painter.drawLines(page.rules);
    for (int f = 0; f < FontRoles; ++f) {
        Glyphs& g = page.glyphs[f];
        if (!g.indexes.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(fonts.raw[f]);
            run.setGlyphIndexes(g.indexes);
            run.setPositions(g.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        if (!g.fallback.isEmpty()) {
            // The painter's own text path finds another font for what this one lacks.
            QFont font(fonts.raw[f].familyName());
            font.setWeight(fonts.raw[f].weight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
            font.setPixelSize(std::max(1, int(std::lround(fonts.raw[f].pixelSize()))));
            painter.setFont(font);
            for (const auto& [text, at] : g.fallback) {
                painter.drawText(at, text);
            }
        }
    }
    painter.restore();
}

} // namespace

struct ReportPainter::Prepared : PreparedPage {};

ReportPainter::Prepared ReportPainter::prepare(int page, double k) const
{
    const ReportLayout& l = m_layout;
    Prepared out;
    const double left = l.margins().left();
    const double right = left + l.contentWidth();
    const double top = l.margins().top();
    const double ascent = l.fontSize();
    auto rule = [&](double y) { out.rules.append(QLineF(left * k, y * k, right * k, y * k)); };
    auto put = [&](FontRole role, const QString& t, double x, double baseline) {
        const ReportFont& font = role == Title ? l.titleFont() : l.font(role == Bold);
        place(out.glyphs[role], font, k, t, x * k, baseline * k);
    };

    // Header: title, report, company and tax, period, the adjustments' column headings.
    double y = top;
    put(Title, m_model.title(), left, y + 10);
    y += 16;
    put(Bold, m_model.subtitle(), left, y + ascent);
    y += 12;
    put(Regular, m_model.companyLine(), left, y + ascent);
    const QString tax = m_model.taxLine();
    put(Regular, tax, right - l.width(tax, false), y + ascent);
    y += 10;
    put(Regular, m_model.periodLine(), left, y + ascent);
    y += 14;
    const QList<ReportColumn>& headingColumns = l.columns(l.headingRow(m_model.kind()));
    const QStringList headings = l.headings(m_model.kind());
    for (int c = 0; c < headings.size(); ++c) {
        const ReportColumn& col = headingColumns.at(c);
        const double x = col.right ? left + col.x + col.width - l.width(headings.at(c), true) : left + col.x;
        put(Bold, headings.at(c), x, y + ascent);
    }
    y += 11;
    rule(y);
    y = top + l.headerHeight();

    // Rows.
    const ReportPage& p = m_model.pages().at(page);
    const bool detailed = m_model.kind() == ReportKind::Detailed;
    for (int r = p.firstRow; r < p.firstRow + p.rowCount; ++r) {
        const ReportRow& row = m_model.rows().at(r);
        if ((row.kind == RowKind::Total && row.total == 0)
            || (detailed && row.kind == RowKind::Adjustment && r > p.firstRow)
            || (row.kind == RowKind::PartBControl && r > p.firstRow)) {
            rule(y);
        }
        const bool bold = l.boldRow(row.kind);
        const ReportFont& font = l.font(bold);
        const QList<ReportColumn>& columns = l.columns(row.kind);
        const QStringList cells = m_model.cells(row);
        for (int c = 0; c < columns.size() && c < cells.size(); ++c) {
            const ReportColumn& col = columns.at(c);
            double baseline = y + l.rowPadding() + ascent;
            for (const QString& line : l.wrap(cells.at(c), col.width, bold)) {
                // Right alignment in device units, so the last glyph ends on the column's edge.
                const double x = col.right ? (left + col.x + col.width) * k - font.width(line) * k : (left + col.x) * k;
                place(out.glyphs[bold ? Bold : Regular], font, k, line, x, baseline * k);
                baseline += l.lineHeight();
            }
        }
        y += l.rowHeight(row.height);
    }

    // Footer.
    const double footer = l.pageSize().height() - l.margins().bottom() - l.footerHeight();
    rule(footer + 3);
    const QString pageText = ReportModel::pageLine(page + 1, int(m_model.pages().size()));
    put(Regular, pageText, right - l.width(pageText, false), footer + 4 + ascent + 2);
    return out;
}

void ReportPainter::drawPage(QPainter& painter, int page) const
{
    const double k = painter.device()->logicalDpiX() / 72.0;
    Prepared prepared = prepare(page, k);
    paint(painter, prepared, DeviceFonts(m_layout, k), k);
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
    const double k = device->logicalDpiX() / 72.0;
    const DeviceFonts fonts(m_layout, k);
    // Pages are laid out a batch ahead by worker threads, each taking every n-th page of the
    // batch, while this thread paints the batch before.
    const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const int batch = 16 * workers;
    auto layOut = [this, k, workers](int from, int to) {
        std::vector<std::future<std::vector<Prepared>>> parts;
        for (int w = 0; w < workers; ++w) {
            parts.push_back(std::async(std::launch::async, [this, k, from, to, w, workers] {
                std::vector<Prepared> pages;
                for (int page = from + w; page < to; page += workers) {
                    pages.push_back(prepare(page, k));
                }
                return pages;
            }));
        }
        return parts;
    };
    auto parts = layOut(first, std::min(last + 1, first + batch));
    for (int from = first; from <= last; from += batch) {
        const int to = std::min(last + 1, from + batch);
        std::vector<std::vector<Prepared>> ready;
        for (auto& part : parts) {
            ready.push_back(part.get());
        }
        parts.clear();
        if (to <= last) {
            parts = layOut(to, std::min(last + 1, to + batch));
        }
        for (int page = from; page < to; ++page) {
            if (page > first) {
                device->newPage();
            }
            const int offset = page - from;
            paint(painter, ready[size_t(offset % workers)][size_t(offset / workers)], fonts, k);
        }
    }
    return painter.end();
}

} // namespace reports
