#pragma once

#include "ReportFont.h"
#include "ReportRow.h"

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace reports {

struct ReportColumn {
    double x = 0; // from the left margin, in points
    double width = 0;
    bool right = false; // right-aligned (amounts)
};

// The geometry and the type of the printed register: A4 portrait, measured in points. Text is
// measured and drawn with the same raw fonts, so the pages the model counts are the pages drawn.
// Needs a QGuiApplication (the fonts come from its font database).
class ReportLayout {
public:
    ReportLayout();

    QSizeF pageSize() const { return {595.276, 841.89}; } // A4
    QMarginsF margins() const { return {28.35, 28.35, 28.35, 28.35}; }
    double contentWidth() const;
    double lineHeight() const { return 9.0; }
    double rowPadding() const { return 1.5; }
    double headerHeight() const { return 66.0; } // titles and the column headings
    double footerHeight() const { return 16.0; }
    double bodyHeight() const;
    double rowHeight(int lines) const { return lines * lineHeight() + rowPadding(); }

    double fontSize() const { return 7.0; }
    const ReportFont& font(bool bold) const { return bold ? m_bold : m_regular; }
    const ReportFont& titleFont() const { return m_title; } // the report's title line
    bool boldRow(RowKind kind) const;

    // The columns of a row kind, and the headings of the adjustments' columns.
    const QList<ReportColumn>& columns(RowKind kind) const;
    QStringList adjustmentHeadings() const;
    // The page's column headings of a report and the row kind whose columns they head.
    QStringList headings(ReportKind kind) const;
    RowKind headingRow(ReportKind kind) const;

    double width(const QString& text, bool bold) const;
    // The text broken at spaces into lines no wider than width (a longer word is cut).
    QStringList wrap(const QString& text, double width, bool bold) const;
    int lineCount(const QString& text, double width, bool bold) const;

private:
    ReportFont m_regular;
    ReportFont m_bold;
    ReportFont m_title;
};

} // namespace reports
