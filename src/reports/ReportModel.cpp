/*
 * Turns a register into a flat list of rows, gives each row a height in text lines and cuts the
 * list into pages. build runs these steps in that order, because paginate needs the heights from
 * measure and measure needs the finished rows. A row holds indexes into m_data rather than texts;
 * cells turns them into texts, both for measuring and for painting. The data must therefore stay
 * as it was when the rows were built, or indexes and heights would no longer match.
 */
#include "ReportModel.h"

#include "ReportText.h"

#include <cmath>
#include <future>
#include <thread>

namespace reports {

namespace {

// Rounds to the nearest cent, halves away from zero. This drops the binary residue of a sum: 0.1 +
// 0.2 becomes 0.3, and debits and credits that cancel out compare equal to zero.
double cents(long double v)
{
    return double(std::round(v * 100.0L) / 100.0L);
}

// Gives entries the sign convention of account lines, debit negative: DB 100 and CR 30 add up to
// -70. A side other than "DB" counts as credit.
double signedEntry(const LinkedEntry& e)
{
    return e.side == QLatin1String("DB") ? -e.amount : e.amount;
}

// Indexed by ReportRow::total, in the same order as m_totals: additions, exclusions,
// compensations.
const char* const kTotalLabels[] = {"Total de Adições", "Total de Exclusões", "Total de Compensações"};

} // namespace

ReportModel ReportModel::build(RegisterData data, ReportKind kind, const ReportLayout& layout)
{
    ReportModel m;
    // The data and the kind go in first, because the methods that add rows read them from the
    // model.
    m.m_data = std::move(data);
    m.m_kind = kind;
    // Part B has its own rows and no totals, so m_totals stays at zero.
    if (kind == ReportKind::PartB) {
        m.addPartB();
        m.measure(layout);
        m.paginate(layout);
        return m;
    }
    long double totals[3] = {0, 0, 0};
    for (int i = 0; i < m.m_data.adjustments.size(); ++i) {
        const Adjustment& a = m.m_data.adjustments.at(i);
        // A kind outside these three gets -1: its row is still listed, but its amount enters no
        // total.
        const int t = a.kind == QLatin1String("A")   ? 0
                      : a.kind == QLatin1String("E") ? 1
                      : a.kind == QLatin1String("P") ? 2
                                                     : -1;
        if (t >= 0) {
            totals[t] += std::fabs(a.amount);
        }
        m.addAdjustment(i);
    }
    // The notice stands in for the list; the three totals still follow it, as zeros.
    if (m.m_data.adjustments.isEmpty()) {
        m.m_rows.append({RowKind::NoAdjustments});
    }
    for (int t = 0; t < 3; ++t) {
        // Rounded once, after the whole sum, so rounding errors do not pile up over many
        // adjustments.
        m.m_totals[t] = cents(totals[t]);
        ReportRow row{RowKind::Total};
        row.total = t;
        row.sum = m.m_totals[t];
        row.keepWithNext = t < 2; // the three totals stay together
        m.m_rows.append(row);
    }
    // The demonstration belongs to the summary list alone. Title keeps with heading and heading
    // with the first line, so neither ends a page without what it introduces.
    if (kind == ReportKind::Summary && !m.m_data.demonstration.isEmpty()) {
        ReportRow title{RowKind::DemonstrationTitle};
        title.keepWithNext = true;
        m.m_rows.append(title);
        ReportRow heading{RowKind::DemonstrationHeading};
        heading.keepWithNext = true;
        m.m_rows.append(heading);
        for (int i = 0; i < m.m_data.demonstration.size(); ++i) {
            ReportRow line{RowKind::DemonstrationLine};
            line.demonstration = i;
            m.m_rows.append(line);
        }
    }
    m.measure(layout);
    m.paginate(layout);
    return m;
}

// In these rows the adjustment field holds an index into partB, and entry an index into that
// account's movements; cells reads them that way.
void ReportModel::addPartB()
{
    for (int a = 0; a < m_data.partB.size(); ++a) {
        const PartBAccount& account = m_data.partB.at(a);
        ReportRow row{RowKind::PartBControl};
        row.adjustment = a;
        // Set only when a heading follows. Otherwise the account would be tied to the next
        // account, which it has nothing to do with.
        row.keepWithNext = !account.movements.isEmpty();
        m_rows.append(row);
        if (account.movements.isEmpty()) {
            continue;
        }
        ReportRow heading{RowKind::PartBMovementsHeading};
        heading.adjustment = a;
        heading.keepWithNext = true;
        m_rows.append(heading);
        for (int e = 0; e < account.movements.size(); ++e) {
            ReportRow movement{RowKind::PartBMovementRow};
            movement.adjustment = a;
            movement.entry = e;
            m_rows.append(movement);
        }
    }
    if (m_data.partB.isEmpty()) {
        m_rows.append({RowKind::NoAdjustments});
    }
}

void ReportModel::addAdjustment(int index)
{
    ReportRow row{RowKind::Adjustment};
    row.adjustment = index;
    m_rows.append(row);
    // Counted after the adjustment's own row, so that row is at before - 1 and a larger size later
    // means detail was added. It is reached by index because appending may move the rows in
    // memory.
    const qsizetype before = m_rows.size();
    if (m_kind == ReportKind::Detailed) {
        addDetail(index);
    }
    // An adjustment is never left alone at the foot of a page, away from its detail.
    m_rows[before - 1].keepWithNext = m_rows.size() > before;
}

// Adds the Part B account, then the account lines, each followed by its entries and their
// subtotal, and last the subtotal of the lines. Parts without data add no rows, not even a
// heading.
void ReportModel::addDetail(int index)
{
    const Adjustment& a = m_data.adjustments.at(index);
    if (a.kind == QLatin1String("R")) {
        return; // labels have no detail
    }
    const bool partB = a.relationship == QLatin1String("1") || a.relationship == QLatin1String("3");
    if (partB && !a.partBAccount.isEmpty()) {
        ReportRow row{RowKind::PartBAccount};
        row.adjustment = index;
        // Without account lines the next row belongs to another adjustment or to the totals, so
        // there is nothing to keep with.
        row.keepWithNext = !a.lines.isEmpty();
        m_rows.append(row);
    }
    if (a.lines.isEmpty()) {
        return;
    }
    ReportRow heading{RowKind::LinesHeading};
    heading.adjustment = index;
    heading.keepWithNext = true;
    m_rows.append(heading);
    long double linesSum = 0;
    for (int l = 0; l < a.lines.size(); ++l) {
        const AccountLine& line = a.lines.at(l);
        // Line amounts already carry their sign, so they are added as they are, unlike the entries
        // below.
        linesSum += line.amount;
        ReportRow lineRow{RowKind::Line};
        lineRow.adjustment = index;
        lineRow.line = l;
        // Line, entries heading and first entry form a chain: each of the first two keeps with the
        // row after it.
        lineRow.keepWithNext = !line.entries.isEmpty();
        m_rows.append(lineRow);
        if (line.entries.isEmpty()) {
            continue;
        }
        ReportRow entriesHeading{RowKind::EntriesHeading};
        entriesHeading.adjustment = index;
        entriesHeading.line = l;
        entriesHeading.keepWithNext = true;
        m_rows.append(entriesHeading);
        long double entriesSum = 0;
        for (int e = 0; e < line.entries.size(); ++e) {
            entriesSum += signedEntry(line.entries.at(e));
            ReportRow entryRow{RowKind::Entry};
            entryRow.adjustment = index;
            entryRow.line = l;
            entryRow.entry = e;
            m_rows.append(entryRow);
        }
        ReportRow subtotal{RowKind::EntriesSubtotal};
        subtotal.adjustment = index;
        subtotal.line = l;
        subtotal.sum = cents(entriesSum);
        m_rows.append(subtotal);
    }
    ReportRow subtotal{RowKind::LinesSubtotal};
    subtotal.adjustment = index;
    subtotal.sum = cents(linesSum);
    m_rows.append(subtotal);
}

// A row is as tall as its tallest cell: cells of 1, 3 and 2 lines give 3. Cells and columns are
// paired by position, and a surplus on either side is ignored, as in the painter.
void ReportModel::measure(const ReportLayout& layout)
{
    auto measureRange = [this, &layout](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            ReportRow& row = m_rows[i];
            const QList<ReportColumn>& columns = layout.columns(row.kind);
            const QStringList texts = cells(row);
            const bool bold = layout.boldRow(row.kind);
            int height = 1;
            for (int c = 0; c < columns.size() && c < texts.size(); ++c) {
                height = std::max(height, layout.lineCount(texts.at(c), columns.at(c).width, bold));
            }
            row.height = height;
        }
    };
    // Rows are measured apart from each other: a long register on a few threads.
    const qsizetype n = m_rows.size();
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // thread.
    const qsizetype parts = n < 20000 ? 1 : qsizetype(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // Writing through m_rows[i] would first copy a shared list. Detaching here, before the threads
    // start, keeps them from doing that at the same time.
    m_rows.detach();
    std::vector<std::future<void>> running;
    for (qsizetype p = 1; p < parts; ++p) {
        // Each range ends where the next begins, so no row is skipped or written twice: 20002 rows
        // in 4 parts split at 5000, 10001 and 15001. This thread takes the first part itself.
        running.push_back(std::async(std::launch::async, measureRange, n * p / parts, n * (p + 1) / parts));
    }
    measureRange(0, n / parts);
    for (auto& r : running) {
        // Waits for the worker, so all heights are set before paginate reads them, and passes on
        // an exception thrown there.
        r.get();
    }
}

void ReportModel::paginate(const ReportLayout& layout)
{
    const double body = layout.bodyHeight();
    double used = 0;
    ReportPage page;
    const auto n = m_rows.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The row and those it keeps with must fit, unless they could never fit any page.
        double needed = layout.rowHeight(m_rows.at(i).height);
        // Follows the chain up to and including the first row that does not keep with its next.
        for (qsizetype j = i; j + 1 < n && m_rows.at(j).keepWithNext; ++j) {
            needed += layout.rowHeight(m_rows.at(j + 1).height);
        }
        const double own = layout.rowHeight(m_rows.at(i).height);
        const bool fits = used + (needed <= body ? needed : own) <= body;
        // A row taller than the body still gets placed: on an empty page it is accepted as it is,
        // so no page is left without rows.
        if (!fits && page.rowCount > 0) {
            m_pages.append(page);
            page = ReportPage{int(i), 0};
            used = 0;
        }
        used += own;
        ++page.rowCount;
    }
    // The page being filled when the rows run out has not been stored yet.
    m_pages.append(page);
}

QString ReportModel::title() const
{
    if (m_kind == ReportKind::PartB) {
        return m_data.tax == QLatin1String("C")
                   ? QStringLiteral("LACS - Livro de Apuração da Contribuição Social sobre o Lucro Líquido - Parte B")
                   : QStringLiteral("LALUR - Livro de Apuração do Lucro Real - Parte B");
    }
    // A tax other than "C" gets the LALUR title.
    return m_data.tax == QLatin1String("C")
               ? QStringLiteral("LACS - Livro de Apuração da Contribuição Social sobre o Lucro Líquido - Parte A")
               : QStringLiteral("LALUR - Livro de Apuração do Lucro Real - Parte A");
}

QString ReportModel::subtitle() const
{
    if (m_kind == ReportKind::PartB) {
        return QStringLiteral("Lista Parte B - Contas, Saldos e Lançamentos da Parte B");
    }
    return m_kind == ReportKind::Detailed
               ? QStringLiteral("Lista B - Lançamentos com Conta da Parte B, Contas e Lançamentos Contábeis")
               : QStringLiteral("Lista A - Lançamentos de Adição, Exclusão e Compensação");
}

QString ReportModel::companyLine() const
{
    QString line = QStringLiteral("Empresa: ") + m_data.companyCode;
    if (!m_data.companyName.isEmpty()) {
        line += QStringLiteral(" - ") + m_data.companyName;
    }
    return line;
}

QString ReportModel::periodLine() const
{
    return QStringLiteral("Período: %1 a %2").arg(dateText(m_data.start), dateText(m_data.end));
}

QString ReportModel::taxLine() const
{
    return QStringLiteral("Tributo: ") + taxText(m_data.tax);
}

// Each arg fills the lowest marker left, so the page must come before the count: 3 and 12 give
// "Página 3 de 12".
QString ReportModel::pageLine(int page, int pageCount)
{
    return QStringLiteral("Página %1 de %2").arg(page).arg(pageCount);
}

// The order of the texts must follow the columns of the row's kind in ReportLayout, since position
// alone links them. Which index fields of the row are read also depends on its kind.
QStringList ReportModel::cells(const ReportRow& row) const
{
    switch (row.kind) {
    case RowKind::Adjustment: {
        const Adjustment& a = m_data.adjustments.at(row.adjustment);
        return {
            dateText(a.date),    a.code, a.description, kindText(a.kind), relationshipText(a.relationship), a.history,
            amountText(a.amount)};
    }
    case RowKind::PartBAccount:
        return {QStringLiteral("Conta da Parte B: ") + m_data.adjustments.at(row.adjustment).partBAccount};
    case RowKind::LinesHeading:
        return {QStringLiteral("Conta Contábil"), QStringLiteral("Nome"), QStringLiteral("Valor"),
                QStringLiteral("D/C")};
    case RowKind::Line: {
        const AccountLine& l = m_data.adjustments.at(row.adjustment).lines.at(row.line);
        return {l.code, l.name, amountText(l.amount), lineSideText(l.side)};
    }
    case RowKind::EntriesHeading:
        return {QStringLiteral("Data"), QStringLiteral("Número"), QStringLiteral("Histórico"), QStringLiteral("Valor"),
                QStringLiteral("D/C")};
    case RowKind::Entry: {
        const LinkedEntry& e = m_data.adjustments.at(row.adjustment).lines.at(row.line).entries.at(row.entry);
        // Number "123" with item "4" shows as "123/4"; without an item there is no slash.
        const QString number = e.item.isEmpty() ? e.number : e.number + QLatin1Char('/') + e.item;
        return {dateText(e.date), number, e.history, amountText(e.amount), e.side};
    }
    case RowKind::EntriesSubtotal:
        return {QStringLiteral("Total dos lançamentos da conta"), amountText(row.sum), sideOfSum(row.sum)};
    case RowKind::LinesSubtotal:
        return {QStringLiteral("Total das contas do lançamento"), amountText(row.sum), sideOfSum(row.sum)};
    case RowKind::NoAdjustments:
        return {m_kind == ReportKind::PartB ? QStringLiteral("Nenhuma conta da Parte B no período.")
                                            : QStringLiteral("Nenhum lançamento no período.")};
    case RowKind::PartBControl: {
        const PartBAccount& a = m_data.partB.at(row.adjustment);
        return {a.code,      a.description,       amountText(a.opening), a.openingSide,         amountText(a.partA),
                a.partASide, amountText(a.partB), a.partBSide,           amountText(a.closing), a.closingSide};
    }
    case RowKind::PartBMovementsHeading:
        return {QStringLiteral("Data"),      QStringLiteral("Origem"), QStringLiteral("Referência"),
                QStringLiteral("Histórico"), QStringLiteral("Valor"),  QStringLiteral("D/C")};
    case RowKind::PartBMovementRow: {
        const PartBMovement& m = m_data.partB.at(row.adjustment).movements.at(row.entry);
        return {dateText(m.date), m.origin, m.reference, m.history, amountText(m.amount), m.side};
    }
    case RowKind::Total:
        return {QString::fromUtf8(kTotalLabels[row.total]), amountText(row.sum)};
    case RowKind::DemonstrationTitle:
        return {m_data.demonstrationTitle};
    case RowKind::DemonstrationHeading:
        return m_data.demonstrationHeadings;
    case RowKind::DemonstrationLine: {
        const DemonstrationRow& d = m_data.demonstration.at(row.demonstration);
        // Code and text take the first two of the seven demonstration columns, which leaves five
        // for the values.
        QStringList out{d.code, d.text};
        out << d.values;
        return out;
    }
    }
    return {};
}

} // namespace reports
