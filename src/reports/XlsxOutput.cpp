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
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Printed, every sheet carries what the PDF's pages carry: the company, the period and the tax
// at the top, "Página N de M" at the foot.
void setPrintHeaderAndFooter(lxw_worksheet* sheet, const ReportModel& model)
{
    const QString rest =
        QStringLiteral("&C") + headerText(model.periodLine()) + QStringLiteral("&R") + headerText(model.taxLine());
    QString company = model.companyLine();
    QByteArray header;
    // The spreadsheet takes at most LXW_HEADER_FOOTER_MAX bytes: a long company name is cut.
    for (;;) {
        header = (QStringLiteral("&L") + headerText(company) + rest).toUtf8();
        if (header.size() <= LXW_HEADER_FOOTER_MAX || company.isEmpty()) {
            break;
        }
        company.chop(1);
        if (company.endsWith(QLatin1Char('&'))) {
            company.chop(1);
        }
    }
    worksheet_set_header(sheet, header.constData());
    worksheet_set_footer(sheet, QStringLiteral("&CPágina &P de &N").toUtf8().constData());
}

class Sheet {
public:
    Sheet(lxw_workbook* book, const char* name, lxw_format* heading, const QStringList& headings,
          const QList<double>& widths, const ReportModel& model)
        : m_sheet(workbook_add_worksheet(book, name)), m_heading(heading), m_columns(int(headings.size()))
    {
        setPrintHeaderAndFooter(m_sheet, model);
        for (int c = 0; c < headings.size(); ++c) {
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths.value(c, 12), nullptr);
            text(c, headings.at(c), m_heading);
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
    }

    // False once the sheet is full: a row more would be dropped by the library without a word.
    bool nextRow()
    {
        if (m_row + 1 >= LXW_ROW_MAX) {
            m_full = true;
            return false;
        }
        ++m_row;
        return true;
    }
    bool full() const { return m_full; }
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
            number(col, double(QDate(1899, 12, 30).daysTo(value)), format);
        }
    }
    void finish() { worksheet_autofilter(m_sheet, 0, 0, m_row, lxw_col_t(m_columns - 1)); }
    lxw_worksheet* sheet() const { return m_sheet; }

private:
    lxw_worksheet* m_sheet;
    lxw_format* m_heading;
    int m_columns;
    lxw_row_t m_row = 0;
    bool m_full = false;
};

} // namespace

bool writeXlsx(const ReportModel& model, const QString& path, QString* errorText)
{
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
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_bg_color(heading, 0xDFE6EE);
    format_set_bottom(heading, LXW_BORDER_THIN);
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);

    const RegisterData& data = model.data();
    const bool detailed = model.kind() == ReportKind::Detailed;

    Sheet adjustments(book, "Lançamentos", heading,
                      {QStringLiteral("Data"), QStringLiteral("Código"), QStringLiteral("Descrição"),
                       QStringLiteral("Tipo"), QStringLiteral("Relacionamento"), QStringLiteral("Histórico"),
                       QStringLiteral("Valor"), QStringLiteral("Conta da Parte B")},
                      {11, 10, 50, 14, 30, 50, 20, 18}, model);
    std::unique_ptr<Sheet> lines;
    if (detailed) {
        lines = std::make_unique<Sheet>(
            book, "Contas e Lançamentos", heading,
            QStringList{QStringLiteral("Data do Ajuste"), QStringLiteral("Código do Ajuste"),
                        QStringLiteral("Conta Contábil"), QStringLiteral("Nome da Conta"),
                        QStringLiteral("Valor da Conta"), QStringLiteral("D/C da Conta"), QStringLiteral("Data"),
                        QStringLiteral("Número"), QStringLiteral("Partida"), QStringLiteral("Histórico"),
                        QStringLiteral("Valor"), QStringLiteral("D/C")},
            QList<double>{13, 14, 18, 35, 20, 11, 11, 12, 8, 50, 20, 6}, model);
    }
    auto writeLine = [&](const Adjustment& a, const AccountLine& l) {
        if (!lines->nextRow()) {
            return false;
        }
        lines->date(0, a.date, date);
        lines->text(1, a.code);
        lines->text(2, l.code);
        lines->text(3, l.name);
        lines->number(4, std::fabs(l.amount), amount);
        lines->text(5, lineSideText(l.side));
        return true;
    };
    for (const ReportRow& row : model.rows()) {
        if (row.kind == RowKind::Adjustment) {
            const Adjustment& a = data.adjustments.at(row.adjustment);
            if (!adjustments.nextRow()) {
                continue;
            }
            adjustments.date(0, a.date, date);
            adjustments.text(1, a.code);
            adjustments.text(2, a.description);
            adjustments.text(3, kindText(a.kind));
            adjustments.text(4, relationshipText(a.relationship));
            adjustments.text(5, a.history);
            adjustments.number(6, std::fabs(a.amount), amount);
            adjustments.text(7, a.partBAccount);
        } else if (lines && row.kind == RowKind::Line) {
            const Adjustment& a = data.adjustments.at(row.adjustment);
            const AccountLine& l = a.lines.at(row.line);
            if (l.entries.isEmpty()) {
                writeLine(a, l);
            }
        } else if (lines && row.kind == RowKind::Entry) {
            const Adjustment& a = data.adjustments.at(row.adjustment);
            const AccountLine& l = a.lines.at(row.line);
            const LinkedEntry& e = l.entries.at(row.entry);
            if (!writeLine(a, l)) {
                continue;
            }
            lines->date(6, e.date, date);
            lines->text(7, e.number);
            lines->text(8, e.item);
            lines->text(9, e.history);
            lines->number(10, e.amount, amount);
            lines->text(11, e.side);
        }
    }
    adjustments.finish();
    if (lines) {
        lines->finish();
    }
    if (adjustments.full() || (lines && lines->full())) {
        workbook_close(book);
        return fail(QStringLiteral("o registro passa de %1 linhas, o limite de uma planilha").arg(LXW_ROW_MAX - 1));
    }

    lxw_worksheet* summary = workbook_add_worksheet(book, "Resumo");
    setPrintHeaderAndFooter(summary, model);
    worksheet_set_column(summary, 0, 0, 26, nullptr);
    worksheet_set_column(summary, 1, 1, 60, nullptr);
    auto put = [&](lxw_row_t r, const QString& label, const QString& value) {
        worksheet_write_string(summary, r, 0, label.toUtf8().constData(), bold);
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
    lxw_row_t r = 5;
    for (const auto& [label, value] : totals) {
        worksheet_write_string(summary, r, 0, label, bold);
        worksheet_write_number(summary, r, 1, value, amount);
        ++r;
    }

    if (!data.demonstration.isEmpty()) {
        lxw_worksheet* demo = workbook_add_worksheet(book, "Demonstração");
        worksheet_set_column(demo, 0, 0, 8, nullptr);
        worksheet_set_column(demo, 1, 1, 70, nullptr);
        worksheet_set_column(demo, 2, lxw_col_t(data.demonstrationHeadings.size()), 16, nullptr);
        worksheet_write_string(demo, 0, 0, data.demonstrationTitle.toUtf8().constData(), bold);
        for (int c = 0; c < data.demonstrationHeadings.size(); ++c) {
            worksheet_write_string(demo, 1, lxw_col_t(c), data.demonstrationHeadings.at(c).toUtf8().constData(), bold);
        }
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        for (int i = 0; i < data.demonstration.size(); ++i) {
            const DemonstrationRow& d = data.demonstration.at(i);
            const lxw_row_t r = lxw_row_t(i + 2);
            worksheet_write_string(demo, r, 0, d.code.toUtf8().constData(), nullptr);
            worksheet_write_string(demo, r, 1, d.text.toUtf8().constData(), nullptr);
            for (int c = 0; c < d.values.size(); ++c) {
                // Amounts as numbers; a text (the source of line 2) as it reads.
                bool ok = false;
                const double v = br.toDouble(d.values.at(c), &ok);
                if (ok) {
                    worksheet_write_number(demo, r, lxw_col_t(c + 2), v, amount);
                } else {
                    worksheet_write_string(demo, r, lxw_col_t(c + 2), d.values.at(c).toUtf8().constData(), nullptr);
                }
            }
        }
    }

    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        return fail(QString::fromUtf8(lxw_strerror(closed)));
    }
    return true;
}

} // namespace reports
