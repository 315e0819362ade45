/*
 * Writes a report model to a workbook through libxlsxwriter, top to bottom in one pass. writeXlsx
 * checks that the path can be written, opens the book and picks a route: a Part B report goes
 * through writePartB, while the others walk the model's rows and feed one or two list sheets side
 * by side. Sheet keeps the current row, so a writer calls nextRow first and fills that row's cells
 * before moving on. The book owns the sheets and formats until workbook_close writes the file and
 * frees them. A full sheet or a failed close ends in a removed file and false.
 */
#include "XlsxOutput.h"

#include "ReportModel.h"
#include "ReportText.h"

#include <QFile>
#include <QLocale>
#include <xlsxwriter.h>

#include <cmath>
#include <memory>

namespace reports {

namespace {

// A text inside a header or footer, where "&" starts a code.
QString headerText(const QString& text)
{
    // replace works in place, so a copy is changed: "A & B" becomes "A && B", which prints as a
    // single "&".
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Printed, every sheet carries what the PDF's pages carry: the company, the period and the tax
// at the top, "Página N de M" at the foot.
void setPrintHeaderAndFooter(lxw_worksheet* sheet, const ReportModel& model)
{
    // &L, &C and &R open the left, centre and right sections. The period and the tax are built
    // once, apart from the company, because only the company is shortened to make room.
    const QString rest =
        QStringLiteral("&C") + headerText(model.periodLine()) + QStringLiteral("&R") + headerText(model.taxLine());
    QString company = model.companyLine();
    QByteArray header;
    // The spreadsheet takes at most LXW_HEADER_FOOTER_MAX bytes: a long company name is cut.
    for (;;) {
        // Rebuilt and measured again after each cut, because the limit is compared with UTF-8
        // bytes, not characters: "ç" takes two bytes and an escaped "&" takes two as well. An
        // empty company ends the loop even if the rest is still too long.
        header = (QStringLiteral("&L") + headerText(company) + rest).toUtf8();
        if (header.size() <= LXW_HEADER_FOOTER_MAX || company.isEmpty()) {
            break;
        }
        // The cut is made on the unescaped name and headerText doubles the "&" afterwards, so a
        // cut cannot leave half of an "&&" pair to be read as the start of a code.
        company.chop(1);
        if (company.endsWith(QLatin1Char('&'))) {
            company.chop(1);
        }
    }
    worksheet_set_header(sheet, header.constData());
    worksheet_set_footer(sheet, QStringLiteral("&CPágina &P de &N").toUtf8().constData());
}

// One list sheet: a heading in row 0 and a cursor, m_row, that only moves down. It borrows the
// worksheet from the book and frees nothing, so it must not write or finish after workbook_close.
// The cell methods write to the current row, which is the heading until nextRow has returned true.
class Sheet {
public:
    // The name must be unique in the book and have at most 31 characters, or the library returns
    // no sheet. The order of the headings fixes the column numbers that the row writers use, so a
    // column added here must be added there too.
    Sheet(lxw_workbook* book, const char* name, lxw_format* heading, const QStringList& headings,
          const QList<double>& widths, const ReportModel& model)
        : m_sheet(workbook_add_worksheet(book, name)), m_heading(heading), m_columns(int(headings.size()))
    {
        setPrintHeaderAndFooter(m_sheet, model);
        for (int c = 0; c < headings.size(); ++c) {
            // A column without a width in the list gets 12.
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths.value(c, 12), nullptr);
            text(c, headings.at(c), m_heading);
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
    }

    // False once the sheet is full: a row more would be dropped by the library without a word.
    bool nextRow()
    {
        // Rows count from 0 and the heading takes the first, so with LXW_ROW_MAX at 1048576 the
        // last usable index is 1048575, and that many data rows fit. On refusal m_row stays where
        // it is: a caller that ignored the result would write over the last row.
        if (m_row + 1 >= LXW_ROW_MAX) {
            m_full = true;
            return false;
        }
        ++m_row;
        return true;
    }
    bool full() const { return m_full; }
    // An empty text writes nothing, which leaves the cell truly blank for the filters.
    void text(int col, const QString& value, lxw_format* format = nullptr)
    {
        if (!value.isEmpty()) {
            const QByteArray utf8 = value.toUtf8();
            worksheet_write_string(m_sheet, m_row, lxw_col_t(col), utf8.constData(), format);
        }
    }
    void number(int col, double value, lxw_format* format)
    {
        worksheet_write_number(m_sheet, m_row, lxw_col_t(col), value, format);
    }
    void date(int col, const QDate& value, lxw_format* format)
    {
        // Spreadsheet serial days count from 1899-12-30, as the stored day counts do.
        if (value.isValid()) {
            // The cell holds a plain number and only the format makes it a date: 2024-01-01 is
            // stored as 45292. Without the date format the reader would see that number.
            number(col, double(QDate(1899, 12, 30).daysTo(value)), format);
        }
    }
    // Call it after the last row: the filter range runs from the heading to the row m_row has
    // reached by then.
    void finish() { worksheet_autofilter(m_sheet, 0, 0, m_row, lxw_col_t(m_columns - 1)); }
    lxw_worksheet* sheet() const { return m_sheet; }

private:
    lxw_worksheet* m_sheet;
    lxw_format* m_heading;
    int m_columns;
    lxw_row_t m_row = 0;
    bool m_full = false;
};

// Handles to formats that belong to the book; copying the struct copies pointers only, and they
// are void once the book is closed.
struct Formats {
    lxw_format* heading;
    lxw_format* amount;
    lxw_format* date;
    lxw_format* bold;
};

Formats addFormats(lxw_workbook* book)
{
    // The initialisers fill the members in the order they are declared: heading, amount, date,
    // bold.
    Formats f{workbook_add_format(book), workbook_add_format(book), workbook_add_format(book),
              workbook_add_format(book)};
    format_set_bold(f.heading);
    format_set_bg_color(f.heading, 0xDFE6EE);
    format_set_bottom(f.heading, LXW_BORDER_THIN);
    // Number formats are stored in the file in the US notation; the spreadsheet shows them in the
    // user's own, so 1234.5 reads 1.234,50 on a Brazilian system.
    format_set_num_format(f.amount, "#,##0.00");
    format_set_num_format(f.date, "dd/mm/yyyy");
    format_set_bold(f.bold);
    return f;
}

// "Lançamentos": one row per adjustment.
std::unique_ptr<Sheet> adjustmentsSheet(lxw_workbook* book, const Formats& f, const ReportModel& model)
{
    return std::make_unique<Sheet>(book, "Lançamentos", f.heading,
                                   QStringList{QStringLiteral("Data"), QStringLiteral("Código"),
                                               QStringLiteral("Descrição"), QStringLiteral("Tipo"),
                                               QStringLiteral("Relacionamento"), QStringLiteral("Histórico"),
                                               QStringLiteral("Valor"), QStringLiteral("Conta da Parte B")},
                                   QList<double>{11, 10, 50, 14, 30, 50, 20, 18}, model);
}

void writeAdjustment(Sheet& sheet, const Adjustment& a, const Formats& f)
{
    if (!sheet.nextRow()) {
        return;
    }
    sheet.date(0, a.date, f.date);
    sheet.text(1, a.code);
    sheet.text(2, a.description);
    sheet.text(3, kindText(a.kind));
    sheet.text(4, relationshipText(a.relationship));
    sheet.text(5, a.history);
    // Written without its sign; the kind in column 3 tells an addition from an exclusion.
    sheet.number(6, std::fabs(a.amount), f.amount);
    sheet.text(7, a.partBAccount);
}

// "Contas e Lançamentos" (the detailed report only): one row per linked entry with its line,
// and one per line without entries.
std::unique_ptr<Sheet> linesSheet(lxw_workbook* book, const Formats& f, const ReportModel& model)
{
    return std::make_unique<Sheet>(book, "Contas e Lançamentos", f.heading,
                                   QStringList{QStringLiteral("Data do Ajuste"), QStringLiteral("Código do Ajuste"),
                                               QStringLiteral("Conta Contábil"), QStringLiteral("Nome da Conta"),
                                               QStringLiteral("Valor da Conta"), QStringLiteral("D/C da Conta"),
                                               QStringLiteral("Data"), QStringLiteral("Número"),
                                               QStringLiteral("Partida"), QStringLiteral("Histórico"),
                                               QStringLiteral("Valor"), QStringLiteral("D/C")},
                                   QList<double>{13, 14, 18, 35, 20, 11, 11, 12, 8, 50, 20, 6}, model);
}

// The line's columns of a new row; false when the sheet is full.
bool writeLine(Sheet& sheet, const Adjustment& a, const AccountLine& l, const Formats& f)
{
    if (!sheet.nextRow()) {
        return false;
    }
    sheet.date(0, a.date, f.date);
    sheet.text(1, a.code);
    sheet.text(2, l.code);
    sheet.text(3, l.name);
    // The sign is left out here too, as the next column gives the side. With several entries the
    // line's amount is repeated on each of their rows, so adding up this column counts it more
    // than once.
    sheet.number(4, std::fabs(l.amount), f.amount);
    sheet.text(5, lineSideText(l.side));
    return true;
}

// writeLine opens the row and fills columns 0 to 5; the entry continues the same row from column
// 6. When no row could be opened nothing may be written, or the last row would be overwritten.
void writeEntry(Sheet& sheet, const Adjustment& a, const AccountLine& l, const LinkedEntry& e, const Formats& f)
{
    if (!writeLine(sheet, a, l, f)) {
        return;
    }
    sheet.date(6, e.date, f.date);
    sheet.text(7, e.number);
    sheet.text(8, e.item);
    sheet.text(9, e.history);
    sheet.number(10, e.amount, f.amount);
    sheet.text(11, e.side);
}

// The Part B report: "Contas da Parte B" (one row per account with its figures) and
// "Lançamentos da Parte B" (its movements); false when a sheet is full.
bool writePartB(lxw_workbook* book, const ReportModel& model, const Formats& f)
{
    Sheet accounts(book, "Contas da Parte B", f.heading,
                   {QStringLiteral("Conta"), QStringLiteral("Descrição"), QStringLiteral("Saldo Inicial"),
                    QStringLiteral("D/C"), QStringLiteral("Parte A"), QStringLiteral("D/C"), QStringLiteral("Parte B"),
                    QStringLiteral("D/C"), QStringLiteral("Saldo Final"), QStringLiteral("D/C")},
                   {18, 50, 20, 5, 20, 5, 20, 5, 20, 5}, model);
    Sheet movements(book, "Lançamentos da Parte B", f.heading,
                    {QStringLiteral("Conta"), QStringLiteral("Data"), QStringLiteral("Origem"),
                     QStringLiteral("Referência"), QStringLiteral("Histórico"), QStringLiteral("Valor"),
                     QStringLiteral("D/C")},
                    {18, 11, 10, 11, 60, 20, 5}, model);
    for (const PartBAccount& a : model.data().partB) {
        if (accounts.nextRow()) {
            accounts.text(0, a.code);
            accounts.text(1, a.description);
            const std::pair<double, QString> figures[] = {
                {a.opening, a.openingSide}, {a.partA, a.partASide}, {a.partB, a.partBSide}, {a.closing, a.closingSide}};
            // Each figure takes two columns, value then side: opening in 2 and 3, Part A in 4 and
            // 5, Part B in 6 and 7, closing in 8 and 9.
            int c = 2;
            for (const auto& [value, side] : figures) {
                accounts.number(c++, value, f.amount);
                accounts.text(c++, side);
            }
        }
        for (const PartBMovement& m : a.movements) {
            // Leaves this account's movements only; the outer loop goes on, and the sheet's full
            // flag makes the function return false at the end.
            if (!movements.nextRow()) {
                break;
            }
            movements.text(0, a.code);
            movements.date(1, m.date, f.date);
            movements.text(2, m.origin);
            movements.text(3, m.reference);
            movements.text(4, m.history);
            movements.number(5, m.amount, f.amount);
            movements.text(6, m.side);
        }
    }
    accounts.finish();
    movements.finish();
    return !accounts.full() && !movements.full();
}

// "Resumo": the selection and, but for Part B, the totals.
void writeSummary(lxw_workbook* book, const ReportModel& model, const Formats& f)
{
    const RegisterData& data = model.data();
    lxw_worksheet* summary = workbook_add_worksheet(book, "Resumo");
    setPrintHeaderAndFooter(summary, model);
    worksheet_set_column(summary, 0, 0, 26, nullptr);
    worksheet_set_column(summary, 1, 1, 60, nullptr);
    // Calls must come in rising row order, since in constant memory an earlier row cannot be
    // written again.
    auto put = [&](lxw_row_t r, const QString& label, const QString& value) {
        worksheet_write_string(summary, r, 0, label.toUtf8().constData(), f.bold);
        worksheet_write_string(summary, r, 1, value.toUtf8().constData(), nullptr);
    };
    put(0, QStringLiteral("Relatório"), model.title() + QStringLiteral(" - ") + model.subtitle());
    put(1, QStringLiteral("Empresa"),
        data.companyName.isEmpty() ? data.companyCode : data.companyCode + QStringLiteral(" - ") + data.companyName);
    put(2, QStringLiteral("Período"), dateText(data.start) + QStringLiteral(" a ") + dateText(data.end));
    put(3, QStringLiteral("Tributo"), taxText(data.tax));
    const std::pair<const char*, double> totals[] = {
        {"Total de Adições", model.additions()},
        {"Total de Exclusões", model.exclusions()},
        {"Total de Compensações", model.compensations()},
    };
    // Rows 0 to 3 hold the selection and row 4 stays blank, so the three totals land in rows 5 to
    // 7.
    lxw_row_t r = 5;
    for (const auto& [label, value] : totals) {
        if (model.kind() == ReportKind::PartB) {
            break; // Part B has no totals of additions and exclusions
        }
        worksheet_write_string(summary, r, 0, label, f.bold);
        worksheet_write_number(summary, r, 1, value, f.amount);
        ++r;
    }
}

// The demonstration of the real profit, when the data has one: a sheet of its own.
void writeDemonstration(lxw_workbook* book, const RegisterData& data, const Formats& f)
{
    if (!data.demonstration.isEmpty()) {
        lxw_worksheet* demo = workbook_add_worksheet(book, "Demonstração");
        worksheet_set_column(demo, 0, 0, 8, nullptr);
        worksheet_set_column(demo, 1, 1, 70, nullptr);
        worksheet_set_column(demo, 2, lxw_col_t(data.demonstrationHeadings.size()), 16, nullptr);
        worksheet_write_string(demo, 0, 0, data.demonstrationTitle.toUtf8().constData(), f.bold);
        // The headings start at column 0, so they include those of the code and the text; a row's
        // values start at column 2, value 0 under heading 2.
        for (int c = 0; c < data.demonstrationHeadings.size(); ++c) {
            worksheet_write_string(demo, 1, lxw_col_t(c), data.demonstrationHeadings.at(c).toUtf8().constData(),
                                   f.bold);
        }
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        for (int i = 0; i < data.demonstration.size(); ++i) {
            const DemonstrationRow& d = data.demonstration.at(i);
            // Row 0 has the title and row 1 the headings, so the first line of the demonstration
            // goes to row 2.
            const lxw_row_t r = lxw_row_t(i + 2);
            worksheet_write_string(demo, r, 0, d.code.toUtf8().constData(), nullptr);
            worksheet_write_string(demo, r, 1, d.text.toUtf8().constData(), nullptr);
            for (int c = 0; c < d.values.size(); ++c) {
                // Amounts as numbers; a text (the source of line 2) as it reads.
                bool ok = false;
                // The values arrive as Brazilian text: "1.234,56" parses to 1234.56 and can be
                // summed in the sheet. What does not parse is kept as text.
                const double v = br.toDouble(d.values.at(c), &ok);
                if (ok) {
                    worksheet_write_number(demo, r, lxw_col_t(c + 2), v, f.amount);
                } else {
                    worksheet_write_string(demo, r, lxw_col_t(c + 2), d.values.at(c).toUtf8().constData(), nullptr);
                }
            }
        }
    }
}

} // namespace

bool writeXlsx(const ReportModel& model, const QString& path, QString* errorText)
{
    // Returns false so that a caller can report, clean up and leave in one statement. The book
    // must be closed before it is called, as closing writes the file that is removed here.
    // errorText may be null.
    auto fail = [&](const QString& why) {
        if (errorText) {
            *errorText = QStringLiteral("não foi possível gravar %1: %2").arg(path, why);
        }
        QFile::remove(path);
        return false;
    };
    {
        // libxlsxwriter writes at close: find an unwritable place before building the book.
        QFile probe(path);
        // Opening with Truncate empties a file already at the path. The block ends before the book
        // is created so that the probe's handle is closed by then.
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return fail(probe.errorString());
        }
    }
    // Constant memory: rows go to a temporary file as they are finished, so a register of
    // hundreds of thousands of entries does not sit in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) {
        return fail(QStringLiteral("o arquivo não pôde ser criado"));
    }
    const Formats formats = addFormats(book);
    const RegisterData& data = model.data();
    if (model.kind() == ReportKind::PartB) {
        // The book is closed on this path too: that frees it, and the incomplete file it writes is
        // then removed by fail.
        if (!writePartB(book, model, formats)) {
            workbook_close(book);
            return fail(QStringLiteral("a Parte B passa de %1 linhas, o limite de uma planilha").arg(LXW_ROW_MAX - 1));
        }
        writeSummary(book, model, formats);
        const lxw_error closed = workbook_close(book);
        // fail runs only when closing went wrong, and its false becomes the result.
        return closed == LXW_NO_ERROR || fail(QString::fromUtf8(lxw_strerror(closed)));
    }
    // In constant memory a sheet's rows go in order, so both sheets are written in one pass.
    const std::unique_ptr<Sheet> adjustments = adjustmentsSheet(book, formats, model);
    // Null unless the report is detailed, which is why each later use tests it first.
    const std::unique_ptr<Sheet> lines =
        model.kind() == ReportKind::Detailed ? linesSheet(book, formats, model) : nullptr;
    // Headings, subtotals and totals among the rows are passed over; the totals come from
    // writeSummary. The indexes a row does not use stay at -1, so each lookup is made only after
    // the kind has been checked.
    for (const ReportRow& row : model.rows()) {
        if (row.kind == RowKind::Adjustment) {
            writeAdjustment(*adjustments, data.adjustments.at(row.adjustment), formats);
        } else if (lines && (row.kind == RowKind::Line || row.kind == RowKind::Entry)) {
            const Adjustment& a = data.adjustments.at(row.adjustment);
            const AccountLine& l = a.lines.at(row.line);
            if (row.kind == RowKind::Entry) {
                // A line with three entries gives three rows here and none for itself; a line
                // without entries gives one row through the branch below.
                writeEntry(*lines, a, l, l.entries.at(row.entry), formats);
            } else if (l.entries.isEmpty()) {
                writeLine(*lines, a, l, formats);
            }
        }
    }
    adjustments->finish();
    if (lines) {
        lines->finish();
    }
    // Tested after the whole pass, since a full sheet just refuses further rows. A cut register
    // must not pass for a complete one, so the file is dropped.
    if (adjustments->full() || (lines && lines->full())) {
        workbook_close(book);
        return fail(QStringLiteral("o registro passa de %1 linhas, o limite de uma planilha").arg(LXW_ROW_MAX - 1));
    }
    // Tabs follow the order of creation, so the summary and the demonstration come after the
    // lists.
    writeSummary(book, model, formats);
    writeDemonstration(book, data, formats);
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        return fail(QString::fromUtf8(lxw_strerror(closed)));
    }
    return true;
}

} // namespace reports
