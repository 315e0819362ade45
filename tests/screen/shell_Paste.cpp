// Ctrl+V pastes as typing does: into a selected grid cell (its editor closed or open) and into
// the edits, masked ones included.
#include "ScreenFixture.h"

#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QClipboard>
#include <QGuiApplication>

using classlib::TDataSetState;

namespace {

// Puts text on the clipboard, presses Ctrl+V and expects the same field contents that typing would
// give, masks included. The grid test runs a table of cases through one sequence: reach the row,
// add a new one if asked, select the cell, paste, leave with Tab, compare. The paste goes to
// whatever has the focus, so each case must first select its cell or focus its edit. cancelAll
// then drops the change, so that the next case finds the datasets in Browse.
class PasteTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (!HasFatalFailure()) {
            load();
        }
    }
    void paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        driver().pressKey(Qt::Key_V, Qt::ControlModifier);
    }
    // Goes through the list page every time: Locate makes the adjustment current, the click on its
    // cell gives the list the focus, and only then does Ctrl+Tab open the detail page for that
    // row.
    void openDetailOf(double nr)
    {
        TfrmLalurA* s = screen();
        ASSERT_TRUE(s->pgcPadrao->SelectTab(s->tshFolhaDados->PageIndex()));
        ASSERT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), nr));
        ASSERT_TRUE(driver().selectCell(s->dbgPadrao, testsupport::ScreenDriver::currentRow(s->dbgPadrao),
                                        QStringLiteral("CDLANCAMENT")));
        driver().pressKey(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(s->pgcPadrao->ActivePage(), s->tshFormulario);
    }
    void cancelAll()
    {
        TfrmLalurA* s = screen();
        // The adjustment comes last, after the two detail datasets. Datasets already in Browse are
        // skipped, as they have nothing to cancel.
        for (classlib::TClientDataSet* ds : {s->cdsLancCont, s->cdsContasLancParteA, s->cdsLancParteA}) {
            if (ds->State() != TDataSetState::Browse) {
                ds->Cancel();
            }
        }
    }
};

TEST_F(PasteTest, PastingIntoAGridCellIsTyping)
{
    TfrmLalurA* s = screen();
    // Column texts are what the user would see: a masked field given digits only must end up with
    // its separators, as 15032026 does with 15/03/2026.
    const struct {
        const char* name;
        double adjustment;       // 0: a new adjustment (F3 on the list)
        classlib::TDBGrid* grid; // the list or a detail grid
        const char* clicked;     // a cell of the grid clicked first (detail grids)
        bool newRow;             // F3 in the grid first
        const char* field;
        bool openEditorFirst; // F2 before Ctrl+V
        const char* clipboard;
        const char* stored; // the field's text after Tab
    } cases[] = {
        {"code of a new adjustment", 0, s->dbgPadrao, nullptr, true, "CDLANCAMENT", false, "2.08", "2.08"},
        {"date, masked, with slashes", 0, s->dbgPadrao, nullptr, true, "DTLANCAMENT", false, "15/03/2026",
         "15/03/2026"},
        {"date, masked, digits", 0, s->dbgPadrao, nullptr, true, "DTLANCAMENT", false, "15032026", "15/03/2026"},
        {"history of a saved row", 8, s->dbgPadrao, nullptr, false, "DSHISTLANC", false, "Colado", "Colado"},
        {"history, editor open, text selected", 8, s->dbgPadrao, nullptr, false, "DSHISTLANC", true, "Colado",
         "Colado"},
        {"account code of a new line, masked", 4, s->dbgContasLancParteA, "NMCONTCTBL", true, "CDCONTCTBL", false,
         "4.1.1.01.0005", "4.1.1.01.0005"},
        {"account code, digits only", 4, s->dbgContasLancParteA, "NMCONTCTBL", true, "CDCONTCTBL", false, "411010005",
         "4.1.1.01.0005"},
        {"date of a new entry", 4, s->dbgLancContas, "NRLANCCONT", true, "DTLANCCONT", false, "10032026", "10/03/2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QString::fromLatin1(c.field);
        if (c.grid == s->dbgPadrao) {
            ASSERT_TRUE(s->pgcPadrao->SelectTab(s->tshFolhaDados->PageIndex()));
            if (c.adjustment != 0) {
                ASSERT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), c.adjustment));
            }
            // The current row may be negative when the grid has none, so it is raised to 0. With
            // adjustment 0 nothing is located, and the click only gives the list the focus for F3.
            ASSERT_TRUE(driver().selectCell(s->dbgPadrao,
                                            std::max(0, testsupport::ScreenDriver::currentRow(s->dbgPadrao)),
                                            QStringLiteral("CDLANCAMENT")));
        } else {
            openDetailOf(c.adjustment);
            // Clicking a cell of the first line moves the focus into the detail grid; F3 would
            // otherwise act elsewhere.
            ASSERT_TRUE(driver().selectCell(c.grid, 0, QString::fromLatin1(c.clicked)));
        }
        if (c.newRow) {
            driver().pressKey(Qt::Key_F3);
            ASSERT_EQ(c.grid->DataSet()->State(), TDataSetState::Insert);
        }
        // A click on the cell selects it (a saved row's editor stays closed).
        ASSERT_TRUE(driver().selectCell(c.grid, testsupport::ScreenDriver::currentRow(c.grid), field));
        // Only a saved row is sure to have its editor closed at this point, so new rows are not
        // checked.
        if (!c.newRow) {
            EXPECT_EQ(c.grid->Editor(), nullptr);
        }
        // With the editor opened by F2 the old text is selected, so the paste must replace it: the
        // result is Colado alone, not the old history with Colado added.
        if (c.openEditorFirst) {
            driver().pressKey(Qt::Key_F2);
            ASSERT_NE(c.grid->Editor(), nullptr);
        }
        paste(QString::fromLatin1(c.clipboard));
        // A new row is in Insert and a saved one in Edit; both count, so the check only rules out
        // Browse.
        EXPECT_NE(c.grid->DataSet()->State(), TDataSetState::Browse) << "the paste put the row into edit";
        if (QString::fromLatin1(c.field) == QLatin1String("CDLANCAMENT")) {
            driver().pressTab(); // the code is looked up in the standard table on leaving it
            // The description was never pasted. It is filled by the lookup that leaving the code
            // starts, so text here shows that the pasted code was accepted as a typed one.
            EXPECT_EQ(s->cdsLancParteADSLANCAMENT->AsString().isEmpty(), false);
        } else {
            driver().pressTab();
        }
        // Compared after Tab, once the editor has handed its text to the field. DisplayText
        // carries the mask, so 411010005 reads 4.1.1.01.0005.
        EXPECT_EQ(c.grid->DataSet()->FieldByName(field)->DisplayText().toStdString(), c.stored);
        cancelAll();
    }
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(u'\n').toStdString();
}

TEST_F(PasteTest, PastingIntoTheEditsIsTyping)
{
    TfrmLalurA* s = screen();
    // The company code and a date of the header (masked).
    ASSERT_TRUE(driver().focus(s->medCdEmpresa));
    paste(QStringLiteral("02"));
    // The loaded company is 01; the paste must replace that code, not extend it.
    EXPECT_EQ(s->medCdEmpresa->Text(), QStringLiteral("02"));
    driver().pressTab();
    ASSERT_TRUE(driver().focus(s->depInicial));
    paste(QStringLiteral("01/02/2026"));
    EXPECT_EQ(s->depInicial->Text(), QStringLiteral("01/02/2026"));
    // Selects the whole date, slashes included, so the digits pasted next start at the first
    // position and the mask puts the slashes back.
    driver().pressKey(Qt::Key_A, Qt::ControlModifier);
    paste(QStringLiteral("01032026"));
    EXPECT_EQ(s->depInicial->Text(), QStringLiteral("01/03/2026")) << "over the selected date";

    // The Part B account of a saved adjustment (masked, data-aware): the paste puts it into edit.
    ASSERT_TRUE(driver().focus(s->medCdEmpresa));
    paste(QStringLiteral("01"));
    ASSERT_TRUE(driver().focus(s->depInicial));
    paste(QStringLiteral("01012026"));
    ASSERT_EQ(s->depInicial->Text(), QStringLiteral("01/01/2026"));
    // Company 01 and the first date are back in the header by now. Entering the list loads their
    // rows, and without that openDetailOf could not locate adjustment 1.
    ASSERT_TRUE(driver().focus(s->dbgPadrao));
    openDetailOf(1); // 2.06, relationship 1
    ASSERT_TRUE(driver().focus(s->dbeContaParteB));
    paste(QStringLiteral("2.1.1.02.0004"));
    // Edit and not Insert: the paste changes the saved adjustment and adds no row.
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    EXPECT_EQ(s->dbeContaParteB->Text(), QStringLiteral("2.1.1.02.0004"));
    cancelAll();
}

} // namespace
