// The Fiscal menu's block M entries, used as a user does: menu, dialog, findings, files.
#include "BlockMExport.h"
#include "ClientDataSet.h"
#include "EcfFindingsWindow.h"
#include "FindingsFormat.h"
#include "FiscalFixture.h"
#include "HostSettings.h"
#include "TDBGrid.h"
#include "TMaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using classlib::TModalResult;

namespace {

// Gives the dialog's own outcome back to the script: mrOk only after it was accepted. While a
// dialog refuses to close this is still mrCancel, which the export tests use to see that it stayed
// open.
TModalResult resultOf(QWidget* form)
{
    auto* dialog = qobject_cast<QDialog*>(form);
    return dialog && dialog->result() == QDialog::Accepted ? classlib::mrOk : classlib::mrCancel;
}

// What the server's block M must equal: the register read from its database here.
ecf::RegisterSelection demoSelection(const QString& database, const QString& company)
{
    // Must describe the same register as the dialog does when a test leaves its year alone, hence
    // the current year.
    ecf::RegisterSelection s;
    s.database = database;
    s.company = company;
    s.year = QDate::currentDate().year();
    return s;
}

// The index is that of the table's present order, so look the row up after sorting and not before.
// With several findings of one rule the first is taken; -1 means none, which callers must rule out
// before they use findingAt().
int rowOfRule(QTableView* table, const QString& rule)
{
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        if (table->model()->index(r, 1).data().toString() == rule) {
            return r;
        }
    }
    return -1;
}

} // namespace

class FiscalMenuTest : public FiscalFixture {};

TEST_F(FiscalMenuTest, CheckShowsTheFindingsSortableAndADoubleClickOpensTheAdjustment)
{
    dialogs->expectModal([](QWidget* form) {
        // The user's company is offered; the year is the current one.
        EXPECT_TRUE(
            form->findChild<QComboBox*>(QStringLiteral("cboEmpresa"))->currentText().startsWith(QLatin1String("02")));
        click(form, "btnOk");
        return resultOf(form);
    });
    chooseMenu(menu->checkAction());
    EcfFindingsWindow* findings = findingsWindow();
    ASSERT_NE(findings, nullptr);
    // Computed here straight from the database, with the choices the untouched dialog stands on:
    // company 02, the current year, annual. A change of the dialog's defaults makes the
    // comparisons below fail.
    const ecf::BlockMExport expected(demoSelection(server.databasePath(), QStringLiteral("02")),
                                     ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart());
    QTableView* table = findings->table();
    ASSERT_EQ(table->model()->rowCount(), expected.findings().size());
    EXPECT_EQ(findings->findChild<QLabel*>(QStringLiteral("lblResumo"))->text(),
              ecf::findingsFormat::summary(expected.findings()));

    // A click on the rule's header sorts by rule.
    QHeaderView* header = table->horizontalHeader();
    // The click goes to the header's viewport, at the middle of section 1: a section that starts
    // at 100 and is 80 wide is hit at x = 140. A point near its edge could grab the resize handle
    // instead.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    QStringList rules;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        rules << table->model()->index(r, 1).data().toString();
    }
    // The copy is sorted ascending, so the comparison also settles the direction of the first
    // click. The order among findings of the same rule is left open.
    QStringList sorted = rules;
    sorted.sort();
    EXPECT_EQ(rules, sorted);

    // Double-clicking a finding opens the screen on its selection and adjustment.
    const int row = rowOfRule(table, QStringLiteral("VALOR_CONTAS"));
    ASSERT_GE(row, 0);
    // Copied, so the values compared later do not depend on what the window does with its own
    // list.
    const ecf::Finding wanted = *findings->findingAt(row);
    const QRect cell = table->visualRect(table->model()->index(row, 5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QWidget* screen = nullptr;
    // Waits up to 10 seconds for the screen. It is searched among all widgets, not only top-level
    // ones, because a screen may sit inside the host's main window.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() {
            for (QWidget* w : QApplication::allWidgets()) {
                if (w->objectName() == QLatin1String("frmLalurA") && w->isVisible()) {
                    screen = w;
                }
            }
            return screen != nullptr;
        },
        10000));
    EXPECT_EQ(screen->findChild<classlib::TMaskEdit*>(QStringLiteral("medCdEmpresa"))->text().trimmed(),
              QStringLiteral("02"));
    auto* grid = screen->findChild<classlib::TDBGrid*>(QStringLiteral("dbgPadrao"));
    ASSERT_NE(grid, nullptr);
    classlib::TClientDataSet* ds = grid->DataSource()->DataSet();
    ASSERT_TRUE(ds->Active());
    // Both values are needed: the sequence number alone would not show that the finding's code
    // belongs to the row the screen stands on.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NRSEQLALURA"))->AsFloat(), wanted.nrSeqLalurA);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CDLANCAMENT"))->AsString(), wanted.code);
    EXPECT_TRUE(findings->isVisible()) << "the findings stay beside the screen";

    // Another finding: the open screen moves to it.
    const int csll = rowOfRule(table, QStringLiteral("CODIGO_INEXISTENTE"));
    ASSERT_GE(csll, 0);
    const ecf::Finding second = *findings->findingAt(csll);
    const QPoint at = table->visualRect(table->model()->index(csll, 5)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    // Reads through the data set taken from the first screen, so this passes only when that one
    // moves to the second finding; opening another screen beside it would time out.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() { return ds->FieldByName(QStringLiteral("NRSEQLALURA"))->AsFloat() == second.nrSeqLalurA; }, 10000));
}

TEST_F(FiscalMenuTest, FindingsAreCopiedAndSavedAsCsv)
{
    dialogs->expectModal([](QWidget* form) {
        click(form, "btnOk");
        return resultOf(form);
    });
    chooseMenu(menu->checkAction());
    EcfFindingsWindow* findings = findingsWindow();
    ASSERT_NE(findings, nullptr);
    QTableView* table = findings->table();
    const int rows = table->model()->rowCount();
    // With a single finding, copying the selected row and copying everything would look the same.
    ASSERT_GT(rows, 1);

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
    click(findings, "btnCopiar");
    const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The heading and the one selected row. The empty piece after a closing line break was dropped
    // by the split.
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied.at(0).startsWith(QStringLiteral("Gravidade\tRegra")));
    EXPECT_TRUE(copied.at(1).contains(table->model()->index(0, 1).data().toString()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inconsistencias.csv"));
    // Both answers are queued before the click, because the file dialog and the message come up
    // while the click is still being handled.
    dialogs->expectFile(path);
    dialogs->expectMessage(classlib::mrOk, QStringLiteral("Inconsistências gravadas"));
    click(findings, "btnSalvarCsv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The text starts with the UTF-8 byte order mark. The literal works in one piece only because
    // G is no hexadecimal digit; a heading that began with A to F would be read as part of the
    // last \x escape.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFGravidade;Regra;Registro;"));
    // One CRLF for the heading and one for each finding: 5 findings give 6. A line break written
    // as CRLF inside a field would upset the count.
    EXPECT_EQ(bytes.count("\r\n"), rows + 1);
}

TEST_F(FiscalMenuTest, ExportShowsTheFindingsBeforeWritingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bloco-m.txt"));
    // This handler runs during chooseMenu(), after the rest of the script has been queued. It
    // captures path by reference, which holds because path lives until the end of the test.
    dialogs->expectModal([&](QWidget* form) {
        // No file yet: the dialog says so and stays.
        click(form, "btnOk");
        EXPECT_EQ(resultOf(form), classlib::mrCancel);
        retype(form->findChild<QWidget*>(QStringLiteral("edtArquivo")), path);
        click(form, "btnOk");
        return resultOf(form);
    });
    // Answers the first click on btnOk, made inside the handler above while the file name is still
    // empty.
    dialogs->expectError(QStringLiteral("O arquivo do bloco M deve ser informado."));
    dialogs->expectModal([&](QWidget* form) {
        auto* findings = qobject_cast<EcfFindingsWindow*>(form);
        // EXPECT and not ASSERT: the handler returns a value, and ASSERT can only leave a function
        // that returns void.
        EXPECT_NE(findings, nullptr);
        EXPECT_FALSE(QFile::exists(path)) << "nothing is written before the user goes on";
        EXPECT_GT(findings->table()->model()->rowCount(), 0);
        click(form, "btnGravar");
        return resultOf(form);
    });
    dialogs->expectMessage(classlib::mrOk, QStringLiteral("Bloco M gravado em %1").arg(path));
    chooseMenu(menu->exportAction());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file is compared byte for byte with an export computed here from the same
    // database.
    EXPECT_EQ(f.readAll(), ecf::BlockMExport(demoSelection(server.databasePath(), QStringLiteral("02")),
                                             ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart())
                               .file());
}

TEST_F(FiscalMenuTest, ExportOfACleanRegisterWritesAtOnceAndCancelWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bloco-m-01.txt"));
    dialogs->expectModal([&](QWidget* form) {
        retype(form->findChild<QWidget*>(QStringLiteral("cboEmpresa")), QStringLiteral("01"));
        auto* periods = form->findChild<QComboBox*>(QStringLiteral("cboPeriodos"));
        // The key needs the focus on the combo box. One step down leads from the annual choice to
        // the quarterly one, which the expected file below is built with.
        periods->setFocus();
        QTest::keyClick(periods, Qt::Key_Down);
        retype(form->findChild<QWidget*>(QStringLiteral("edtArquivo")), path);
        click(form, "btnOk");
        return resultOf(form);
    });
    // No findings window is scripted for company 01: the export goes from the dialog to this
    // message.
    dialogs->expectMessage(classlib::mrOk, QStringLiteral("Nenhuma inconsistência encontrada."));
    chooseMenu(menu->exportAction());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, ecf::BlockMExport(demoSelection(server.databasePath(), QStringLiteral("01")),
                                       ecf::PeriodKind::Quarterly, ecf::AccountNatures::usualChart())
                         .file());
    // Equality alone would also hold if both sides lacked the same records, so two that must be
    // there are looked for by name.
    EXPECT_TRUE(bytes.contains("|M030|"));
    EXPECT_TRUE(bytes.contains("|T04|"));

    // With findings, cancelling them leaves no file.
    const QString other = dir.filePath(QStringLiteral("bloco-m-02.txt"));
    // The company is left as offered, 02, which has findings; that is why a second modal window is
    // scripted.
    dialogs->expectModal([&](QWidget* form) {
        retype(form->findChild<QWidget*>(QStringLiteral("edtArquivo")), other);
        click(form, "btnOk");
        return resultOf(form);
    });
    dialogs->expectModal([](QWidget* form) {
        click(form, "btnFechar");
        return resultOf(form);
    });
    chooseMenu(menu->exportAction());
    EXPECT_FALSE(QFile::exists(other));

    // An existing file is replaced only when the user says so.
    {
        // Closed at the end of the block, so the old content is on disk before the export looks
        // for the file.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antigo");
    }
    dialogs->expectModal([&](QWidget* form) {
        retype(form->findChild<QWidget*>(QStringLiteral("cboEmpresa")), QStringLiteral("01"));
        retype(form->findChild<QWidget*>(QStringLiteral("edtArquivo")), path);
        click(form, "btnOk");
        EXPECT_EQ(resultOf(form), classlib::mrCancel) << "No keeps the dialog open";
        click(form, "btnCancelar");
        return resultOf(form);
    });
    // The answer to the question that the click on btnOk raises. Nothing is queued after it, as no
    // export may follow.
    dialogs->expectMessage(classlib::mrNo, QStringLiteral("já existe"));
    chooseMenu(menu->exportAction());
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("antigo"));
}

// The message is the column the user reads: it takes the room the others leave; the figures,
// last, no more than the width of their text or 200 pixels (their tooltip holds the rest).
TEST_F(FiscalMenuTest, TheFindingsMessageTakesTheRoomTheOtherColumnsLeave)
{
    dialogs->expectModal([](QWidget* form) {
        click(form, "btnOk");
        return resultOf(form);
    });
    chooseMenu(menu->checkAction());
    EcfFindingsWindow* findings = findingsWindow();
    ASSERT_NE(findings, nullptr);
    QTableView* table = findings->table();
    QHeaderView* header = table->horizontalHeader();
    // Width in pixels of the column's longest text, its heading included, measured in the table's
    // font.
    const auto widest = [table](int column) {
        int w = table->fontMetrics().horizontalAdvance(table->model()->headerData(column, Qt::Horizontal).toString());
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            w = qMax(w, table->fontMetrics().horizontalAdvance(table->model()->index(r, column).data().toString()));
        }
        return w;
    };
    // 40 pixels are allowed for margins around the text: a widest text of 120 allows 160, one of
    // 300 is held at 200.
    EXPECT_LE(header->sectionSize(8), qMin(widest(8) + 40, 200));
    int others = 0;
    for (int c = 0; c < header->count(); ++c) {
        // Column 7 is the message; the sum leaves it out to find what the others take.
        others += c == 7 ? 0 : header->sectionSize(c);
    }
    const int room = table->viewport()->width() - others;
    // The message need not be wider than its text nor than the room. With 400 pixels left, a text
    // of 700 asks for 400 and one of 300 for 300.
    EXPECT_GE(header->sectionSize(7), qMin(widest(7), room));
}

TEST_F(FiscalMenuTest, TheDemonstrationAsksForItsSelectionUnderItsOwnName)
{
    dialogs->expectModal([](QWidget* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Demonstração do Lucro Real"));
        EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("btnOk"))->text(), QStringLiteral("Mostrar"));
        // The combo box must exist but be hidden: this dialog offers no choice of periods.
        EXPECT_FALSE(form->findChild<QComboBox*>(QStringLiteral("cboPeriodos"))->isVisible());
        click(form, "btnCancelar");
        return resultOf(form);
    });
    chooseMenu(menu->demonstrationAction());
}
