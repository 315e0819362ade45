// The report drawn to PDF (its text read back with pdftotext), written as a spreadsheet (its
// cells read back from the XML inside the XLSX) and shown in the print preview.
#include "PdfOutput.h"
#include "ReportModel.h"
#include "ReportPrint.h"
#include "ReportSamples.h"
#include "XlsxOutput.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportsamples;

namespace {

// Returns standard output only, so warnings do not mix with the text under test. A failure, a
// timeout included, gives an empty string, and it also fails the test unless required is false.
QString run(const QString& program, const QStringList& args, bool required = true)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (!required) {
            return {};
        }
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The cells of one sheet of an XLSX file: "A1" -> text or number as written, and the number
// format code of each cell.
struct SheetCells {
    // Filled only for cells that hold something, so contains() tells an empty cell from one with a
    // value.
    QMap<QString, QString> value;
    // Holds each cell element of the sheet, even one that has a style but no value.
    QMap<QString, QString> format;
    QString pane;       // attributes of the frozen pane, "ySplit=1 state=frozen"
    QString autoFilter; // its range
};

// With -p, unzip writes the bare entry to standard output. An entry the archive lacks makes unzip
// fail, so pass false for a part that a valid workbook may do without.
QString zipEntry(const QString& xlsx, const QString& entry, bool required = true)
{
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, entry}, required);
}

// The names come in the order of the workbook's list, which is the order of the tabs.
QStringList sheetNames(const QString& xlsx)
{
    QStringList names;
    QXmlStreamReader xml(zipEntry(xlsx, QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            names << xml.attributes().value(QLatin1String("name")).toString();
        }
    }
    return names;
}

// numFmtId of every cell style index, resolved to its format code.
QList<QString> styleFormats(const QString& xlsx)
{
    // These three are built into the format and are not spelled out in styles.xml; formats of the
    // workbook's own are added from its numFmt elements. Those stand before the cell styles, so
    // their codes are known by the time a style refers to them.
    QMap<QString, QString> codes = {{QStringLiteral("0"), QStringLiteral("General")},
                                    {QStringLiteral("4"), QStringLiteral("#,##0.00")},
                                    {QStringLiteral("14"), QStringLiteral("mm-dd-yy")}};
    QList<QString> formats;
    QXmlStreamReader xml(zipEntry(xlsx, QStringLiteral("xl/styles.xml")));
    // The file has xf elements in cellStyleXfs too. Only those inside cellXfs are counted by a
    // cell's style index, and taking both would shift each format.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("numFmt")) {
            codes[xml.attributes().value(QLatin1String("numFmtId")).toString()] =
                xml.attributes().value(QLatin1String("formatCode")).toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
            // An id without a known code adds an empty string, so the later styles keep their
            // index.
            formats << codes.value(xml.attributes().value(QLatin1String("numFmtId")).toString());
        }
    }
    return formats;
}

// Sheets are numbered from 1, as in the names of their XML files. The shared texts and the formats
// are read first, because the cells refer to both by index.
SheetCells readSheet(const QString& xlsx, int number)
{
    QStringList shared; // a workbook may keep its texts in the cells instead
    {
        // Not required: without shared texts the list stays empty, and the texts are found in the
        // cells as inline strings.
        QXmlStreamReader xml(zipEntry(xlsx, QStringLiteral("xl/sharedStrings.xml"), false));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("t")) {
                shared << xml.readElementText();
            }
        }
    }
    const QList<QString> formats = styleFormats(xlsx);
    SheetCells cells;
    QXmlStreamReader xml(zipEntry(xlsx, QStringLiteral("xl/worksheets/sheet%1.xml").arg(number)));
    // Kept from one element to the next: the value comes in a child element after its cell, and
    // only the cell carries the reference and the type.
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("c")) {
            ref = a.value(QLatin1String("r")).toString();
            type = a.value(QLatin1String("t")).toString();
            // A cell without a style attribute converts to 0 and so gets the first format, the
            // default style.
            cells.format[ref] = formats.value(a.value(QLatin1String("s")).toInt());
        } else if (xml.name() == QLatin1String("v")) {
            const QString v = xml.readElementText();
            // For type "s" the number is an index into the shared texts: 3 means the fourth one.
            // Other values are kept as written, so a date comes out as its serial number.
            cells.value[ref] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        } else if (xml.name() == QLatin1String("t")) {
            cells.value[ref] = xml.readElementText(); // inline string
        } else if (xml.name() == QLatin1String("pane")) {
            cells.pane = QStringLiteral("ySplit=%1 state=%2")
                             .arg(a.value(QLatin1String("ySplit")), a.value(QLatin1String("state")));
        } else if (xml.name() == QLatin1String("autoFilter")) {
            cells.autoFilter = a.value(QLatin1String("ref")).toString();
        }
    }
    return cells;
}

// The loop starts at 1 because the register already holds one copy: 12 copies of its three
// adjustments make 36.
RegisterData longMixed(int copies)
{
    RegisterData data = mixed();
    // Kept apart from the growing list; appending the list to itself would double it at each step.
    const QList<Adjustment> one = data.adjustments;
    for (int i = 1; i < copies; ++i) {
        data.adjustments += one;
    }
    return data;
}

TEST(ReportPdf, TextOfEveryPageReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista-b.pdf"));
    const ReportLayout layout;
    // Twelve copies with detail, so the report has a first page, a last page and at least one
    // between them.
    const ReportModel m = ReportModel::build(longMixed(12), ReportKind::Detailed, layout);
    ASSERT_GT(m.pages().size(), 2);
    QString error;
    ASSERT_TRUE(writePdf(m, layout, path, &error)) << error.toStdString();

    // With -layout the text keeps its place on the line, so a label and its amount stay side by
    // side; the final "-" sends the text to standard output.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so the empty piece after the last one is skipped;
    // kept, it would count as one page too many.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), m.pages().size());
    const int n = int(pages.size());
    for (int p = 0; p < n; ++p) {
        const QString& page = pages.at(p);
        EXPECT_TRUE(page.contains(QStringLiteral("LALUR - Livro de Apuração do Lucro Real - Parte A")));
        EXPECT_TRUE(page.contains(QStringLiteral("Empresa: 01 - Indústria São João Ltda.")));
        EXPECT_TRUE(page.contains(QStringLiteral("Período: 01/01/2026 a 31/12/2026")));
        EXPECT_TRUE(page.contains(QStringLiteral("Tributo: IRPJ")));
        // Pages are numbered from 1 and the total is that of the PDF, so the line also shows that
        // the pages come in order.
        EXPECT_TRUE(page.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(n))) << "page " << p + 1;
    }
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Multas indedutíveis")));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Conta da Parte B: 9.9.1.01.0001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total dos lançamentos da conta")));
    EXPECT_TRUE(text.contains(QStringLiteral("Reversão de provisão")));
    // Totals of twelve copies: 18.000,00 additions, 3.001,20 exclusions, 1.199,88 compensations.
    const QString& last = pages.last();
    // The blanks between label and amount depend on the layout, hence \s+; the dots are escaped to
    // match only the thousands separators.
    EXPECT_TRUE(last.contains(QRegularExpression(QStringLiteral("Total de Adições\\s+18\\.000,00"))));
    EXPECT_TRUE(last.contains(QRegularExpression(QStringLiteral("Total de Exclusões\\s+3\\.001,20"))));
    EXPECT_TRUE(last.contains(QRegularExpression(QStringLiteral("Total de Compensações\\s+1\\.199,88"))));
}

TEST(ReportPdf, AnEmptyListIsOnePageWithZeroTotals)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vazio.pdf"));
    const ReportLayout layout;
    // The second argument chooses the other tax, whose book has a title of its own, checked below.
    const ReportModel m = ReportModel::build(company({}, "C"), ReportKind::Summary, layout);
    ASSERT_TRUE(writePdf(m, layout, path, nullptr));
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // One form feed, one page: an empty list still gives a page to print.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("LACS - Livro de Apuração da Contribuição Social")));
    EXPECT_TRUE(text.contains(QStringLiteral("Nenhum lançamento no período.")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total de Exclusões\\s+0,00"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de 1")));
}

TEST(ReportPdf, AnUnwritablePathIsAnErrorAndLeavesNoFile)
{
    const ReportLayout layout;
    const ReportModel m = ReportModel::build(mixed(), ReportKind::Summary, layout);
    QString error;
    // The directory does not exist, so the file cannot be created; the message must name the path
    // for the user.
    EXPECT_FALSE(writePdf(m, layout, QStringLiteral("/nonexistent-dir/x.pdf"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-dir/x.pdf")));
    // The same error string is used again. The text looked for ends in .xlsx, so the message left
    // by the PDF cannot satisfy it.
    EXPECT_FALSE(writeXlsx(m, QStringLiteral("/nonexistent-dir/x.xlsx"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-dir/x.xlsx")));
}

TEST(ReportXlsx, SheetsHoldNumbersDatesAFrozenHeaderAndFilters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registro.xlsx"));
    const ReportLayout layout;
    const ReportModel m = ReportModel::build(mixed(), ReportKind::Detailed, layout);
    QString error;
    ASSERT_TRUE(writeXlsx(m, path, &error)) << error.toStdString();
    EXPECT_EQ(sheetNames(path), QStringList({QStringLiteral("Lançamentos"), QStringLiteral("Contas e Lançamentos"),
                                             QStringLiteral("Resumo")}));

    // Row 1 holds the headings, so the first adjustment is in row 2 and the exclusion in row 3.
    const SheetCells adj = readSheet(path, 1);
    EXPECT_EQ(adj.value.value(QStringLiteral("A1")), QStringLiteral("Data"));
    EXPECT_EQ(adj.value.value(QStringLiteral("G1")), QStringLiteral("Valor"));
    // Dates are stored as a count of days: 1 January 2026 is 46023, and 31 March comes 89 days
    // later. Stored as numbers, they can be sorted and filtered as dates.
    EXPECT_EQ(adj.value.value(QStringLiteral("A2")), QStringLiteral("46112")); // 31/03/2026
    EXPECT_EQ(adj.format.value(QStringLiteral("A2")), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(adj.value.value(QStringLiteral("D3")), QStringLiteral("Exclusão"));
    EXPECT_EQ(adj.value.value(QStringLiteral("E2")), QStringLiteral("3 - Conta Parte B e Conta Contábil"));
    // Compared as a number, which also shows that the amount is not stored as formatted text:
    // "250,10" would convert to 0.
    EXPECT_EQ(adj.value.value(QStringLiteral("G3")).toDouble(), 250.10);
    EXPECT_EQ(adj.format.value(QStringLiteral("G3")), QStringLiteral("#,##0.00"));
    EXPECT_EQ(adj.value.value(QStringLiteral("H2")), QStringLiteral("9.9.1.01.0001"));
    // Three adjustments fill rows 2 to 4. The totals are on the sheet Resumo, so a filter or a sum
    // over this one meets adjustments only.
    EXPECT_FALSE(adj.value.contains(QStringLiteral("A5")));
    EXPECT_EQ(adj.pane, QStringLiteral("ySplit=1 state=frozen"));
    EXPECT_EQ(adj.autoFilter, QStringLiteral("A1:H4"));

    // One row an entry with its account line; the line without entries has a row of its own.
    const SheetCells lines = readSheet(path, 2);
    EXPECT_EQ(lines.value.value(QStringLiteral("C2")), QStringLiteral("3.1.1.01.0001"));
    // Columns C to F repeat the account line on each row, while those from G on belong to the
    // entry: here a line of 1000 with its first entry of 1200.
    EXPECT_EQ(lines.value.value(QStringLiteral("E2")).toDouble(), 1000.0);
    EXPECT_EQ(lines.value.value(QStringLiteral("F2")), QStringLiteral("DB"));
    EXPECT_EQ(lines.value.value(QStringLiteral("H2")), QStringLiteral("100"));
    EXPECT_EQ(lines.value.value(QStringLiteral("K2")).toDouble(), 1200.0);
    // Row 3 is the second entry of the same line, the credit of 200 that brings 1200 down to 1000.
    EXPECT_EQ(lines.value.value(QStringLiteral("L3")), QStringLiteral("CR"));
    EXPECT_EQ(lines.value.value(QStringLiteral("C4")), QStringLiteral("3.1.1.01.0002"));
    EXPECT_EQ(lines.value.value(QStringLiteral("C5")), QStringLiteral("4.1.1.01.0001"));
    // Row 5 is the exclusion's line, which has no entries, so the entry's columns stay empty.
    EXPECT_FALSE(lines.value.contains(QStringLiteral("G5")));
    EXPECT_EQ(lines.format.value(QStringLiteral("G2")), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(lines.autoFilter, QStringLiteral("A1:L5"));
    EXPECT_EQ(lines.pane, QStringLiteral("ySplit=1 state=frozen"));

    const SheetCells summary = readSheet(path, 3);
    EXPECT_EQ(summary.value.value(QStringLiteral("B2")), QStringLiteral("01 - Indústria São João Ltda."));
    EXPECT_EQ(summary.value.value(QStringLiteral("B6")).toDouble(), 1500.0);
    EXPECT_EQ(summary.value.value(QStringLiteral("A8")), QStringLiteral("Total de Compensações"));
}

// The sheet of accounts belongs to the detailed report; here Resumo follows directly as the second
// sheet.
TEST(ReportXlsx, ASummaryHasNoAccountSheet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("resumo.xlsx"));
    const ReportLayout layout;
    ASSERT_TRUE(writeXlsx(ReportModel::build(company({}), ReportKind::Summary, layout), path, nullptr));
    EXPECT_EQ(sheetNames(path), QStringList({QStringLiteral("Lançamentos"), QStringLiteral("Resumo")}));
    // With no adjustments the filter covers the heading row alone.
    EXPECT_EQ(readSheet(path, 1).autoFilter, QStringLiteral("A1:H1"));
}

// The largest amount the server accepts, in Lista A and Lista B: every amount and total on one
// line of its column.
TEST(ReportPdf, TheLargestAmountsFitTheirColumns)
{
    // Thirteen digits and the cents still fit a double exactly enough to print both decimals, also
    // after the additions below.
    const double largest = 9999999999999.99;
    Adjustment a = adjustment(QDate(2026, 3, 31), "2", "A", "2", largest, "Maior valor aceito");
    AccountLine l = line("3.1.1.01.0001", -largest);
    // The line carries the amount as negative and the entry as positive with its side, so both
    // have to show the same digits.
    l.entries = {entry(QDate(2026, 3, 10), "100", largest, "DB")};
    a.lines = {l};
    Adjustment b = adjustment(QDate(2026, 4, 30), "3", "A", "4", 125230750.00);
    Adjustment e = adjustment(QDate(2026, 5, 31), "5", "E", "4", largest);
    // The first adjustment is listed twice, so the total of additions has one digit more than any
    // single amount, the widest figure the column must take.
    const RegisterData data = company({a, b, a, e});
    const ReportLayout layout;
    QTemporaryDir dir;
    for (ReportKind kind : {ReportKind::Summary, ReportKind::Detailed}) {
        SCOPED_TRACE(kind == ReportKind::Summary ? "Lista A" : "Lista B");
        const ReportModel m = ReportModel::build(data, kind, layout);
        for (const ReportRow& row : m.rows()) {
            const QList<ReportColumn>& columns = layout.columns(row.kind);
            const QStringList cells = m.cells(row);
            // Stops at the shorter of the two lists, as a row may have fewer cells than its kind
            // has columns.
            for (int c = 0; c < columns.size() && c < cells.size(); ++c) {
                if (columns.at(c).right) { // the amounts
                    // Measured in the weight the row is drawn in: an amount that fits in normal
                    // type may wrap in bold.
                    EXPECT_EQ(layout.lineCount(cells.at(c), columns.at(c).width, layout.boldRow(row.kind)), 1)
                        << cells.at(c).toStdString() << " in a row of kind " << int(row.kind);
                }
            }
        }
        // Both passes write to the same path; the second PDF replaces the first after its text has
        // been read.
        const QString path = dir.filePath(QStringLiteral("maior.pdf"));
        ASSERT_TRUE(writePdf(m, layout, path, nullptr));
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        // The summary shows it 4 times: three adjustments and the total of exclusions. With
        // detail, each of the two additions repeats it in its line, its entry and the two
        // subtotals, so 4 + 2 * 4 = 12.
        EXPECT_GE(text.count(QStringLiteral("9.999.999.999.999,99")), kind == ReportKind::Summary ? 4 : 12)
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("125.230.750,00"))) << text.toStdString();
        // Twice 9.999.999.999.999,99 is 19.999.999.999.999,98, and 125.230.750,00 more gives the
        // total expected here.
        EXPECT_TRUE(
            text.contains(QRegularExpression(QStringLiteral("Total de Adições\\s+20\\.000\\.125\\.230\\.749,98"))))
            << text.toStdString();
        EXPECT_TRUE(
            text.contains(QRegularExpression(QStringLiteral("Total de Exclusões\\s+9\\.999\\.999\\.999\\.999,99"))))
            << text.toStdString();
    }
}

// What another writer stored in a field the register codes (a relationship "5", a kind "X") is
// shown as stored, in the PDF and in the spreadsheet.
TEST(ReportOutputs, AnUnknownStoredCodeIsShownAsStored)
{
    Adjustment a = adjustment(QDate(2026, 3, 31), "2", "X", "5", 10.00, "Relação inválida");
    const ReportLayout layout;
    const ReportModel m = ReportModel::build(company({a}), ReportKind::Summary, layout);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("codigo.pdf"));
    ASSERT_TRUE(writePdf(m, layout, pdf, nullptr));
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The columns in reading order: date, code, the code's description, which may be anything,
    // then kind and relationship as stored, and the history.
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("31/03/2026\\s+2\\s+.*\\s+X\\s+5\\s+Relação inválida"))))
        << text.toStdString();
    const QString xlsx = dir.filePath(QStringLiteral("codigo.xlsx"));
    ASSERT_TRUE(writeXlsx(m, xlsx, nullptr));
    const SheetCells cells = readSheet(xlsx, 1);
    // For known codes these two columns hold words, such as "Exclusão"; for others the raw code
    // stands in their place.
    EXPECT_EQ(cells.value.value(QStringLiteral("D2")), QStringLiteral("X"));
    EXPECT_EQ(cells.value.value(QStringLiteral("E2")), QStringLiteral("5"));
}

// Printed from the spreadsheet, every sheet carries the company, the period and the tax at the
// top and "Página N de M" at the foot, as the PDF does.
TEST(ReportXlsx, EverySheetPrintsAHeaderAndAPageFooter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impresso.xlsx"));
    const ReportLayout layout;
    ASSERT_TRUE(writeXlsx(ReportModel::build(mixed(), ReportKind::Detailed, layout), path, nullptr));
    // A detailed report has three sheets, and each keeps a header and a footer in its own XML.
    for (int sheet = 1; sheet <= 3; ++sheet) {
        SCOPED_TRACE(sheet);
        QXmlStreamReader xml(zipEntry(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
        QString header, footer;
        while (!xml.atEnd()) {
            xml.readNext();
            // The reader has already turned the XML escapes back into plain characters, so the
            // ampersands left in the text are the spreadsheet's own codes.
            if (xml.isStartElement() && xml.name() == QLatin1String("oddHeader")) {
                header = xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("oddFooter")) {
                footer = xml.readElementText();
            }
        }
        EXPECT_TRUE(header.contains(QStringLiteral("Empresa: 01 - Indústria São João Ltda."))) << header.toStdString();
        EXPECT_TRUE(header.contains(QStringLiteral("Período: 01/01/2026 a 31/12/2026"))) << header.toStdString();
        EXPECT_TRUE(header.contains(QStringLiteral("Tributo: IRPJ"))) << header.toStdString();
        // &P and &N are codes for the page and the number of pages, which the spreadsheet program
        // fills in when it prints.
        EXPECT_TRUE(footer.contains(QStringLiteral("Página &P de &N"))) << footer.toStdString();
    }

    // An "&" of the name is a literal one; a name too long for the header is cut, the rest kept.
    RegisterData data = mixed();
    // 15 characters and 300 more, so the name alone is longer than the 255 a header may have.
    data.companyName = QStringLiteral("Silva & Filhos ") + QString(300, QLatin1Char('x'));
    ASSERT_TRUE(writeXlsx(ReportModel::build(data, ReportKind::Summary, layout), path, nullptr));
    QXmlStreamReader xml(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString header;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("oddHeader")) {
            header = xml.readElementText();
        }
    }
    // &L opens the left part of the header. The ampersand of the name is doubled because a single
    // one would be read as the start of a code.
    EXPECT_TRUE(header.startsWith(QStringLiteral("&LEmpresa: 01 - Silva && Filhos xxx"))) << header.toStdString();
    // The right part must survive whole: the cut shortens the name, not the end of the finished
    // header.
    EXPECT_TRUE(header.endsWith(QStringLiteral("&RTributo: IRPJ"))) << header.toStdString();
    // Counted in UTF-8 bytes, which are never fewer than the characters, so the limit is kept by
    // either count.
    EXPECT_LE(header.toUtf8().size(), 255);
}

TEST(ReportPreview, ShowsThePagesOfTheModel)
{
    auto layout = std::make_shared<const ReportLayout>();
    // Built with the same layout the dialog receives, so the rows drawn have the heights the pages
    // were divided by.
    auto model = std::make_shared<const ReportModel>(ReportModel::build(longMixed(12), ReportKind::Detailed, *layout));
    ReportPreviewDialog preview(model, layout);
    preview.show();
    // Lets the pending show and paint events run, so the preview has produced its pages before
    // they are counted.
    QApplication::processEvents();
    EXPECT_EQ(preview.previewPageCount(), model->pages().size());
    preview.hide();
}

} // namespace
