// Localizar, Lista A, Lista B and Imprimir on the loaded demo list, used as a user does.
#include "ScreenFixture.h"

#include "ReportPrint.h"
#include "TAction.h"
#include "TDBGrid.h"
#include "TLabel.h"
#include "TLocalizar.h"
#include "TMaskEdit.h"
#include "TNumberEdit.h"
#include "TPanel.h"
#include "TSpeedButton.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Runs the list's commands through real clicks and keys and checks three things: the row the list
// stands on, the content handed to the preview or printer, and the server calls made. A test loads
// the list, queues a handler for any dialog it expects and then clicks, because the click returns
// only once the modal dialog has been answered. markCalls starts the record that calls() returns,
// so it stands right before the action whose traffic matters. The code of the current row tells
// whether a command moved the cursor.
class ListCommandsTest : public ScreenFixture {
protected:
    TLocalizar* localizar() const { return screen()->Localizar(); }
    QString currentCode() const { return screen()->cdsLancParteACDLANCAMENT->AsString(); }
    QString notFound() const { return localizar()->lblNaoEncontrado->text(); }
};

TEST_F(ListCommandsTest, LocalizarFindsTypedTextIgnoringCaseAndAccentsAndWraps)
{
    load();
    ASSERT_EQ(currentCode(), QStringLiteral("2.02"));
    EXPECT_FALSE(localizar()->panLocalizar->isVisible());

    // Ctrl+F from the list opens the bar with the focus in its text.
    markCalls();
    driver().pressKey(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(localizar()->panLocalizar->isVisible());
    EXPECT_EQ(focused(), localizar()->edtLocalizar);

    // "Provisões não dedutíveis" (2.06) and "Reversão parcial de provisão trabalhista" (3.01).
    driver().typeText(QStringLiteral("PROVISAO"));
    // Typing alone moves the list to the first match; Return is needed only for the next one.
    EXPECT_EQ(currentCode(), QStringLiteral("2.06"));
    EXPECT_TRUE(notFound().isEmpty());
    driver().pressKey(Qt::Key_Return);
    EXPECT_EQ(currentCode(), QStringLiteral("3.01"));
    driver().pressKey(Qt::Key_Return);
    EXPECT_EQ(currentCode(), QStringLiteral("2.06")) << "wraps to the first match";
    // The command again is Enter.
    driver().click(screen()->sbtLocalizar);
    EXPECT_EQ(currentCode(), QStringLiteral("3.01"));

    // Accents typed where the list has none, and the history searched.
    localizar()->edtLocalizar->clear();
    driver().typeText(localizar()->edtLocalizar, QStringLiteral("trânsito"));
    EXPECT_EQ(currentCode(), QStringLiteral("2.03"));

    // A text no row holds: the message, and the list stays where it was.
    driver().typeText(QStringLiteral("zzz"));
    // The field was not cleared, so zzz joins the word typed before it, and a search that had
    // matched 2.03 now matches nothing.
    EXPECT_EQ(notFound(), QStringLiteral("não encontrado"));
    EXPECT_EQ(currentCode(), QStringLiteral("2.03"));

    // Escape closes the bar and gives the list the focus back.
    driver().pressKey(Qt::Key_Escape);
    EXPECT_FALSE(localizar()->panLocalizar->isVisible());
    EXPECT_EQ(focused(), screen()->dbgPadrao);
    EXPECT_EQ(currentCode(), QStringLiteral("2.03")) << "the list stays on the row found";
    EXPECT_TRUE(calls().isEmpty()) << "searching never reloads: " << calls().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListCommandsTest, LocalizarFromTheDetailPageGoesBackToTheList)
{
    load();
    ASSERT_TRUE(screen()->pgcPadrao->SelectTab(screen()->tshFormulario->PageIndex())); // 2.02 has accounts
    ASSERT_EQ(screen()->pgcPadrao->ActivePage(), screen()->tshFormulario);
    // The key must start from a control of the detail page, otherwise the change back to the list
    // page would prove nothing.
    ASSERT_TRUE(focus(screen()->dbgContasLancParteA));
    driver().pressKey(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(screen()->pgcPadrao->ActivePage(), screen()->tshFolhaDados);
    EXPECT_TRUE(localizar()->panLocalizar->isVisible());
    EXPECT_EQ(focused(), localizar()->edtLocalizar);
    driver().typeText(QStringLiteral("dividendos"));
    EXPECT_EQ(currentCode(), QStringLiteral("3.02"));
}

TEST_F(ListCommandsTest, ImprimirFollowsTheRowsOfTheList)
{
    // Checked before load, while the list has no rows to print.
    EXPECT_FALSE(screen()->actImprimir->Enabled()) << "starts disabled";
    load();
    EXPECT_TRUE(screen()->actImprimir->Enabled());
    EXPECT_TRUE(screen()->sbtImprimir->isEnabled());
    driver().click(screen()->sbtIncluir);
    EXPECT_FALSE(screen()->actImprimir->Enabled()) << "not while a row is edited";
    // The answer is queued before the click because Cancelar asks for confirmation; mrYes lets the
    // cancellation go through, and the list is then in a state where it can be printed again.
    dlg().expectMessage(classlib::mrYes, QStringLiteral("cancelamento"));
    driver().click(screen()->sbtCancelar);
    EXPECT_TRUE(screen()->actImprimir->Enabled());
    // Back in the header the list is empty.
    ASSERT_TRUE(focus(screen()->medCdEmpresa));
    EXPECT_FALSE(screen()->actImprimir->Enabled());
}

TEST_F(ListCommandsTest, ListaAPreviewsTheListWithItsTotals)
{
    load();
    markCalls();
    // Set only when the dialog has the expected type. Without it a wrong dialog would skip the
    // checks on the model inside the handler.
    bool shown = false;
    dlg().expectModal([&](QWidget* form) {
        auto* preview = qobject_cast<reports::ReportPreviewDialog*>(form);
        EXPECT_NE(preview, nullptr);
        if (preview) {
            shown = true;
            const reports::ReportModel& m = preview->model();
            EXPECT_EQ(m.kind(), reports::ReportKind::Summary);
            // One adjustment in the report for each row of the list, so the report is built from
            // what the screen holds.
            EXPECT_EQ(m.data().adjustments.size(), screen()->cdsLancParteA->RecordCount());
            EXPECT_EQ(m.data().companyCode, QStringLiteral("01"));
            EXPECT_EQ(m.data().companyName, screen()->medNmEmpresa->Text());
            EXPECT_EQ(m.data().tax, QStringLiteral("I"));
            EXPECT_DOUBLE_EQ(m.additions(), screen()->nedAdicao->Number());
            EXPECT_DOUBLE_EQ(m.exclusions(), screen()->nedExclusao->Number());
            EXPECT_EQ(preview->previewPageCount(), m.pages().size());
            // It ends with the demonstration of the real profit of the year and its quarters.
            EXPECT_EQ(m.rows().last().kind, reports::RowKind::DemonstrationLine);
            EXPECT_EQ(m.data().demonstrationHeadings.size(), 7);
            const auto real = std::find_if(m.data().demonstration.cbegin(), m.data().demonstration.cend(),
                                           [](const reports::DemonstrationRow& r) { return r.code == u"175"; });
            // find_if returns cend when no row has the code, so being different from cend means
            // the row is present.
            EXPECT_NE(real, m.data().demonstration.cend());
        }
        return classlib::mrCancel;
    });
    driver().click(screen()->sbtListaA);
    // The calls expected next are one for the year and one for each quarter: 1 + 4 = 5. A call
    // that fetched the list again would break the comparison.
    EXPECT_TRUE(shown);
    // The list is the screen's; the demonstration is the server's computation of each period.
    EXPECT_EQ(calls(), QStringList(5, QStringLiteral("getDemonstracao")));
    EXPECT_EQ(currentCode(), QStringLiteral("2.02")) << "the list's cursor stays";
}

TEST_F(ListCommandsTest, ListaBReadsTheDetailOfEveryAdjustmentThatHasIt)
{
    load();
    markCalls();
    // Counted across all adjustments and checked after the click, so a report whose lines hold no
    // entries cannot pass unnoticed.
    int entries = 0;
    dlg().expectModal([&](QWidget* form) {
        auto* preview = qobject_cast<reports::ReportPreviewDialog*>(form);
        EXPECT_NE(preview, nullptr);
        if (preview) {
            const reports::ReportModel& m = preview->model();
            EXPECT_EQ(m.kind(), reports::ReportKind::Detailed);
            for (const reports::Adjustment& a : m.data().adjustments) {
                // Lines may net to a negative total while the adjustment's amount is compared as
                // positive, hence the absolute value: lines adding up to -100 match an amount of
                // 100. The tolerance of 0.005 is half a cent.
                long double sum = 0;
                for (const reports::AccountLine& l : a.lines) {
                    sum += l.amount;
                    entries += int(l.entries.size());
                }
                // An adjustment without account lines has a sum of 0, which says nothing about its
                // amount, so it is left out.
                if (!a.lines.isEmpty()) {
                    EXPECT_NEAR(double(std::fabs(sum)), a.amount, 0.005) << a.code.toStdString();
                }
            }
            EXPECT_EQ(preview->previewPageCount(), m.pages().size());
        }
        return classlib::mrCancel;
    });
    // Moves the cursor off 2.02, where load leaves it. A command that went through the rows and
    // then returned to the first one would otherwise look as if it had kept the place.
    ASSERT_TRUE(screen()->cdsLancParteA->Locate(QStringLiteral("CDLANCAMENT"), QStringLiteral("3.01")));
    driver().click(screen()->sbtListaB);
    EXPECT_EQ(currentCode(), QStringLiteral("3.01")) << "the list's cursor stays";
    EXPECT_GT(entries, 0);
    // The adjustments of relationship 2 and 3: 2.02, 2.03 and 2.05.
    EXPECT_EQ(calls(), QStringList({QStringLiteral("getContasLancParteA"), QStringLiteral("getContasLancParteA"),
                                    QStringLiteral("getContasLancParteA")}));
}

TEST_F(ListCommandsTest, ImprimirPrintsListaAToThePrinterChosen)
{
    load();
    // The directory is deleted with this object, so it has to live until pdftotext has read the
    // file.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("impresso.pdf"));
    dlg().expectModal([&](QWidget* form) {
        auto* dialog = qobject_cast<QPrintDialog*>(form);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) {
            // Cancelling prints nothing, so the check for the file then ends the test.
            return classlib::mrCancel;
        }
        // The dialog's own printer is redirected to a PDF file before mrOk accepts it, so the test
        // needs no real printer and the output can be read back.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        return classlib::mrOk;
    });
    driver().click(screen()->sbtImprimir);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    // The final dash sends the text to standard output. If pdftotext is not installed the process
    // never starts, waitForFinished returns false and the test fails there.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Lista A"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Provisões não dedutíveis")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Página 1 de 1")));
}

} // namespace
