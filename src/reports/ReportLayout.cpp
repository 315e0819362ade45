/*
 * Fixes how a row is measured and drawn: its columns, headings, weight and line breaks.
 * ReportModel::measure asks columns, boldRow and lineCount how many lines a row needs;
 * ReportPainter asks the same columns and boldRow, then wrap, to place those lines. The two must
 * agree, since the painter steps down the page by the measured height. The fonts are set in the
 * constructor and the other methods are const, so worker threads share one layout.
 */
#include "ReportLayout.h"

namespace reports {

namespace {

// Columns in points from the left margin, 4 points apart; the adjustments' columns fill the
// 538.5 points between the margins, the detail is indented under the code column and its
// amounts share one column. An amount column holds the largest amount the server accepts
// ("9.999.999.999.999,99": 78 points regular, 86 bold) on one line, and the totals' column the
// sum of many of them.
const QList<ReportColumn> kAdjustment = {
    {0, 42, false},   {46, 30, false},   {80, 108, false},  {192, 52, false},
    {248, 88, false}, {340, 114, false}, {458, 80.5, true},
};
const QList<ReportColumn> kPartB = {{46, 420, false}};
const QList<ReportColumn> kLine = {{46, 74, false}, {124, 290, false}, {418, 92, true}, {514, 24.5, false}};
const QList<ReportColumn> kEntry = {
    {80, 42, false}, {126, 46, false}, {176, 238, false}, {418, 92, true}, {514, 24.5, false},
};
// The subtotals start at a text column of the rows they close: 176 is the history of kEntry, 124
// the name of kLine. Their sums end at 418 + 92 = 510, the same edge as the amounts above.
const QList<ReportColumn> kEntriesSubtotal = {{176, 238, false}, {418, 92, true}, {514, 24.5, false}};
const QList<ReportColumn> kLinesSubtotal = {{124, 290, false}, {418, 92, true}, {514, 24.5, false}};
const QList<ReportColumn> kWhole = {{0, 538.5, false}};
// The label is right-aligned to 248 + 180 = 428, next to its amount, which ends at 538.5 like the
// amounts of kAdjustment.
const QList<ReportColumn> kTotal = {{248, 180, true}, {432, 106.5, true}};
// The demonstration: line, description, then the year and the four quarters.
const QList<ReportColumn> kDemonstration = {
    {0, 24, false},  {28, 200, false}, {232, 58, true},   {294, 58, true},
    {356, 58, true}, {418, 58, true},  {480, 58.5, true},
};
// Lista Parte B: an account's four amounts, each as wide as the largest accepted one, with its
// side; its movements indented under the description.
const QList<ReportColumn> kPartBControl = {
    {0, 58, false},   {62, 84, false}, {150, 78, true},  {232, 12, false}, {248, 78, true},
    {330, 12, false}, {346, 78, true}, {428, 12, false}, {444, 78, true},  {526, 12, false},
};
// The last two columns repeat the closing balance and side of kPartBControl, so movements line up
// under them.
const QList<ReportColumn> kPartBMovement = {
    {62, 42, false}, {108, 36, false}, {148, 44, false}, {196, 244, false}, {444, 78, true}, {526, 12, false},
};

} // namespace

ReportLayout::ReportLayout()
    : m_regular(QStringLiteral("DejaVu Sans"), false, fontSize()),
      m_bold(QStringLiteral("DejaVu Sans"), true, fontSize()), m_title(QStringLiteral("DejaVu Sans"), true, 10.0)
{
}

// 595.276 - 2 * 28.35 = 538.576, so tables 538.5 wide stay inside the margins.
double ReportLayout::contentWidth() const
{
    return pageSize().width() - margins().left() - margins().right();
}

// 841.89 - 56.7 - 66 - 16 = 703.19 points. A one-line row takes 10.5, so 66 of them (693) fit and
// a 67th does not.
double ReportLayout::bodyHeight() const
{
    return pageSize().height() - margins().top() - margins().bottom() - headerHeight() - footerHeight();
}

// Bold glyphs are wider, so measuring and drawing must both take the weight from here or the line
// counts would differ.
bool ReportLayout::boldRow(RowKind kind) const
{
    switch (kind) {
    case RowKind::LinesHeading:
    case RowKind::EntriesHeading:
    case RowKind::EntriesSubtotal:
    case RowKind::LinesSubtotal:
    case RowKind::Total:
    case RowKind::DemonstrationTitle:
    case RowKind::DemonstrationHeading:
    case RowKind::PartBMovementsHeading:
        return true;
    default:
        return false;
    }
}

const QList<ReportColumn>& ReportLayout::columns(RowKind kind) const
{
    switch (kind) {
    case RowKind::Adjustment:
        return kAdjustment;
    case RowKind::PartBAccount:
        return kPartB;
    case RowKind::LinesHeading:
    case RowKind::Line:
        return kLine;
    case RowKind::EntriesHeading:
    case RowKind::Entry:
        return kEntry;
    case RowKind::EntriesSubtotal:
        return kEntriesSubtotal;
    case RowKind::LinesSubtotal:
        return kLinesSubtotal;
    case RowKind::NoAdjustments:
        return kWhole;
    case RowKind::Total:
        return kTotal;
    case RowKind::DemonstrationTitle:
        return kWhole;
    case RowKind::DemonstrationHeading:
    case RowKind::DemonstrationLine:
        return kDemonstration;
    case RowKind::PartBControl:
        return kPartBControl;
    case RowKind::PartBMovementsHeading:
    case RowKind::PartBMovementRow:
        return kPartBMovement;
    }
    // Reached for a value that no case names; the switch has no default, so a compiler can warn
    // about a forgotten kind.
    return kWhole;
}

QStringList ReportLayout::headings(ReportKind kind) const
{
    if (kind == ReportKind::PartB) {
        return {QStringLiteral("Conta"),   QStringLiteral("Descrição"), QStringLiteral("Saldo Inicial"),
                QStringLiteral("D/C"),     QStringLiteral("Parte A"),   QStringLiteral("D/C"),
                QStringLiteral("Parte B"), QStringLiteral("D/C"),       QStringLiteral("Saldo Final"),
                QStringLiteral("D/C")};
    }
    return adjustmentHeadings();
}

// The painter looks up a column for each heading, so this kind needs at least as many columns as
// headings returns: ten for Part B, seven otherwise.
RowKind ReportLayout::headingRow(ReportKind kind) const
{
    return kind == ReportKind::PartB ? RowKind::PartBControl : RowKind::Adjustment;
}

QStringList ReportLayout::adjustmentHeadings() const
{
    return {QStringLiteral("Data"), QStringLiteral("Código"),         QStringLiteral("Descrição"),
            QStringLiteral("Tipo"), QStringLiteral("Relacionamento"), QStringLiteral("Histórico"),
            QStringLiteral("Valor")};
}

// A plain sum of advances without kerning, which lets wrap add up word widths instead of measuring
// each line again.
double ReportLayout::width(const QString& text, bool bold) const
{
    return font(bold).width(text);
}

// Fills lines greedily, word by word. Runs of white space, line breaks included, count as one
// space; blank text gives no lines at all.
QStringList ReportLayout::wrap(const QString& text, double width, bool bold) const
{
    const QString simplified = text.simplified();
    if (simplified.isEmpty()) {
        return {};
    }
    if (this->width(simplified, bold) <= width) {
        return {simplified};
    }
    QStringList lines;
    QString current;
    const double space = this->width(QStringLiteral(" "), bold);
    double currentWidth = 0;
    for (const QString& word : simplified.split(QLatin1Char(' '))) {
        double w = this->width(word, bold);
        if (!current.isEmpty() && currentWidth + space + w <= width) {
            current += QLatin1Char(' ') + word;
            currentWidth += space + w;
            continue;
        }
        if (!current.isEmpty()) {
            lines.append(current);
            current.clear();
            currentWidth = 0;
        }
        // A word wider than the column is cut where it no longer fits.
        QString rest = word;
        // With letters 10 wide and a column of 42, a ten-letter word gives lines of 4 and 4 and
        // leaves 2 in rest. At least one character is taken each time, so the loop ends even when
        // a single one is too wide.
        while (w > width && rest.size() > 1) {
            qsizetype n = 1;
            while (n < rest.size() && this->width(rest.left(n + 1), bold) <= width) {
                ++n;
            }
            lines.append(rest.left(n));
            rest = rest.mid(n);
            w = this->width(rest, bold);
        }
        // The remainder stays open, so the next word can still join it on the same line.
        current = rest;
        currentWidth = w;
    }
    if (!current.isEmpty()) {
        lines.append(current);
    }
    return lines;
}

// Never below 1, though wrap gives no lines for blank text: an empty cell still takes up a line of
// its row.
int ReportLayout::lineCount(const QString& text, double width, bool bold) const
{
    if (text.isEmpty() || this->width(text, bold) <= width) {
        return 1;
    }
    return std::max<int>(1, int(wrap(text, width, bold).size()));
}

} // namespace reports
