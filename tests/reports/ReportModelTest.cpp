// The report model: rows, subtotals, totals and pages of small registers.
#include "ReportModel.h"
#include "ReportSamples.h"

#include <gtest/gtest.h>

using namespace reports;
using namespace reportsamples;

namespace {

// One letter a row: A adjustment, B Part B account, H lines heading, L account line,
// h entries heading, E entry, s entries subtotal, S lines subtotal, N no adjustments, T total.
QString shape(const ReportModel& m)
{
    QString s;
    for (const ReportRow& r : m.rows()) {
        // Indexed by the number of the row's kind, so the letters must stand in the order of
        // RowKind. A kind inserted in the middle of the enum shifts all letters after it.
        const char* letters = "ABHLhEsSNT";
        s += QLatin1Char(letters[int(r.kind)]);
    }
    return s;
}

// Two rows of kind R without a value. The second has an account line as well, to show that it is
// left out: the expected shape is "AATTT", with no H or L.
QList<Adjustment> labels()
{
    Adjustment r1 = adjustment(QDate(2026, 1, 1), "1", "R", "", 0);
    Adjustment r2 = adjustment(QDate(2026, 1, 1), "3", "R", "3", 0);
    r2.lines = {line("1.1", -10)}; // a label never shows detail
    return {r1, r2};
}

// Additions and exclusions by turns, 10.00 each. The date starts again after 365 days, so i = 365
// falls on 1 January 2026 once more and no row leaves the year.
QList<Adjustment> many(int n)
{
    QList<Adjustment> list;
    for (int i = 0; i < n; ++i) {
        list.append(adjustment(QDate(2026, 1, 1).addDays(i % 365), "2", i % 2 ? "E" : "A", "4", 10.0));
    }
    return list;
}

// A register with what its report must show. The name also ends the test's name, so it may hold
// only letters, digits and underscores.
struct Case {
    const char* name;
    RegisterData data;
    ReportKind kind;
    const char* shape;
    double additions, exclusions, compensations;
};

class ReportModelTable : public ::testing::TestWithParam<int> {};

// Built on first use and then shared, since both the test's body and the naming function below
// look cases up by index.
const QList<Case>& cases()
{
    // In mixed_detailed the first adjustment is "ABHLhEEsLhEsS": two lines, with two entries and
    // one. The exclusion is "AHLS", a line without entries, and the third is a bare "A". In cents
    // the row of kind L is listed, but its 5000 enters no total, which leaves 0.1 + 0.2.
    static const QList<Case> list = {
        {"empty", company({}), ReportKind::Detailed, "NTTT", 0, 0, 0},
        {"only_labels", company(labels()), ReportKind::Detailed, "AATTT", 0, 0, 0},
        {"mixed_summary", mixed(), ReportKind::Summary, "AAATTT", 1500.00, 250.10, 99.99},
        {"mixed_detailed", mixed(), ReportKind::Detailed, "ABHLhEEsLhEsSAHLSATTT", 1500.00, 250.10, 99.99},
        {"cents",
         company({adjustment(QDate(2026, 2, 1), "2", "A", "4", 0.1), adjustment(QDate(2026, 2, 2), "2", "A", "4", 0.2),
                  adjustment(QDate(2026, 2, 3), "7", "L", "4", 5000)}),
         ReportKind::Summary, "AAATTT", 0.30, 0, 0},
    };
    return list;
}

TEST_P(ReportModelTable, RowsAndTotals)
{
    const Case& c = cases().at(GetParam());
    SCOPED_TRACE(c.name);
    const ReportLayout layout;
    const ReportModel m = ReportModel::build(c.data, c.kind, layout);
    EXPECT_EQ(shape(m), QString::fromLatin1(c.shape));
    EXPECT_DOUBLE_EQ(m.additions(), c.additions);
    EXPECT_DOUBLE_EQ(m.exclusions(), c.exclusions);
    EXPECT_DOUBLE_EQ(m.compensations(), c.compensations);
    // These registers are small enough for one page, so that page must hold all rows, the totals
    // included.
    ASSERT_EQ(m.pages().size(), 1);
    EXPECT_EQ(m.pages().at(0).rowCount, m.rows().size());
    const QStringList totals = m.cells(m.rows().last());
    EXPECT_EQ(totals.value(0), QStringLiteral("Total de Compensações"));
}

// The end of the range must equal the number of cases: a sixth case would not run until it becomes
// 6, and a larger range would index past the list.
INSTANTIATE_TEST_SUITE_P(Registers, ReportModelTable, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(cases().at(info.param).name);
                         });

TEST(ReportModel, SubtotalsAreSignedSumsShownWithTheirSide)
{
    const ReportLayout layout;
    const ReportModel m = ReportModel::build(mixed(), ReportKind::Detailed, layout);
    QStringList subtotals;
    for (const ReportRow& r : m.rows()) {
        // Both kinds are gathered in row order, so the subtotal of an adjustment's lines follows
        // those of the entries inside it.
        if (r.kind == RowKind::EntriesSubtotal || r.kind == RowKind::LinesSubtotal) {
            const QStringList cells = m.cells(r);
            subtotals << cells.at(1) + QLatin1Char(' ') + cells.at(2);
        }
    }
    // 1200 DB - 200 CR on the first line, 500 DB on the second, the lines 1000 D + 500 D;
    // the exclusion's single line without entries 250,10 C.
    EXPECT_EQ(subtotals, QStringList({QStringLiteral("1.000,00 DB"), QStringLiteral("500,00 DB"),
                                      QStringLiteral("1.500,00 DB"), QStringLiteral("250,10 CR")}));
    const QStringList adjustmentCells = m.cells(m.rows().first());
    EXPECT_EQ(adjustmentCells,
              QStringList({QStringLiteral("31/03/2026"), QStringLiteral("2"), QStringLiteral("Descrição do código 2"),
                           QStringLiteral("Adição"), QStringLiteral("3 - Conta Parte B e Conta Contábil"),
                           QStringLiteral("Multas indedutíveis"), QStringLiteral("1.500,00")}));
    // The Part B account comes directly after its adjustment, before any account line.
    EXPECT_EQ(m.cells(m.rows().at(1)).value(0), QStringLiteral("Conta da Parte B: 9.9.1.01.0001"));
}

TEST(ReportModel, ALongRegisterSpansPagesThatHoldWhatFits)
{
    const ReportLayout layout;
    const int n = 150;
    const ReportModel m = ReportModel::build(company(many(n)), ReportKind::Summary, layout);
    // Holds only because each row here is one text line high; a wrapped text would make fewer rows
    // fit.
    const int perPage = int(layout.bodyHeight() / layout.rowHeight(1));
    // The three rows of totals follow the adjustments, which makes 153.
    const int rows = n + 3;
    // Division rounded up: if 40 rows fitted, (153 + 39) / 40 would give 4 pages, the last one
    // partly filled.
    EXPECT_EQ(m.pages().size(), (rows + perPage - 1) / perPage);
    int next = 0;
    for (const ReportPage& p : m.pages()) {
        // Each page must begin where the one before ended, so no row is lost or printed twice; the
        // check after the loop makes sure the last page reaches the end.
        EXPECT_EQ(p.firstRow, next);
        double used = 0;
        for (int r = p.firstRow; r < p.firstRow + p.rowCount; ++r) {
            used += layout.rowHeight(m.rows().at(r).height);
        }
        EXPECT_LE(used, layout.bodyHeight());
        next += p.rowCount;
    }
    EXPECT_EQ(next, m.rows().size());
    EXPECT_EQ(ReportModel::pageLine(2, 3), QStringLiteral("Página 2 de 3"));
}

TEST(ReportModel, NoPageEndsOnARowKeptWithTheNext)
{
    // Adjustments with detail of different sizes, so page ends fall everywhere.
    QList<Adjustment> list;
    for (int i = 0; i < 60; ++i) {
        Adjustment a = adjustment(QDate(2026, 5, 1), "2", "A", "3", 10);
        a.partBAccount = QStringLiteral("9.1");
        AccountLine l = line("1.1", -10);
        // Zero to three entries by turns, so the blocks of rows differ in length and do not settle
        // into step with the pages.
        for (int e = 0; e < i % 4; ++e) {
            l.entries.append(entry(QDate(2026, 5, 1), "7", 10, "DB"));
        }
        a.lines = {l};
        list.append(a);
    }
    const ReportLayout layout;
    const ReportModel m = ReportModel::build(company(list), ReportKind::Detailed, layout);
    // Guards the loop below, which proves little unless there are several page ends to look at.
    ASSERT_GT(m.pages().size(), 3);
    for (const ReportPage& p : m.pages()) {
        const ReportRow& last = m.rows().at(p.firstRow + p.rowCount - 1);
        EXPECT_FALSE(last.keepWithNext) << "page starting at row " << p.firstRow;
    }
}

TEST(ReportModel, LongTextsWrapAndMakeTheRowTaller)
{
    const ReportLayout layout;
    const QString history = QStringLiteral("Despesa com brindes distribuídos a clientes ").repeated(6);
    const ReportModel m =
        ReportModel::build(company({adjustment(QDate(2026, 2, 1), "2", "A", "4", 1, history.toUtf8().constData())}),
                           ReportKind::Summary, layout);
    // Column 5 holds the history, the same place it has among the cells of an adjustment row.
    const ReportColumn& historyColumn = layout.columns(RowKind::Adjustment).at(5);
    const QStringList lines = layout.wrap(history, historyColumn.width, false);
    EXPECT_GT(lines.size(), 2);
    // The height of a row is counted in text lines; the layout turns it into a length with
    // rowHeight.
    EXPECT_EQ(m.rows().first().height, lines.size());
    for (const QString& l : lines) {
        EXPECT_LE(layout.width(l, false), historyColumn.width);
    }
    // Joined again with single spaces, the lines must give the whole text, so wrapping neither
    // drops nor splits a word. simplified() removes the space the repetition leaves at the end.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), history.simplified());
}

} // namespace
