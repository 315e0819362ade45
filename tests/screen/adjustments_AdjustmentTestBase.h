#pragma once

// Helpers shared by the adjustment tests: a new row typed, a row put into edit, a save that
// may be refused, and where the focus ended up; all through the driver.
#include "ScreenFixture.h"

#include "Exceptions.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QDate>

class AdjustmentTest : public ScreenFixture {
public:
    using ScreenFixture::dlg;
    using ScreenFixture::driver;
    void mark() { markCalls(); }

    int year() const { return QDate::currentDate().year(); }
    double day(int month, int d) const { return classlib::dateToDays(QDate(year(), month, d)); }

    // A new row typed as a user types it: Incluir, then the code, the history, the amount and
    // the relationship cells (the kind comes from the standard table); the Part B account set.
    // Not saved.
    void newRow(const QString& code, const QString& relacao, double amount,
                const QString& history = QStringLiteral("Histórico"), const QString& parteB = {})
    {
        TfrmLalurA* s = screen();
        if (s->pgcPadrao->ActivePage() != s->tshFolhaDados) {
            ASSERT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFolhaDados));
        }
        if (focused() != s->dbgPadrao) {
            ASSERT_TRUE(focus(s->dbgPadrao));
        }
        driver().click(s->sbtIncluir);
        ASSERT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Insert);
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), code);
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), history);
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("VRLANCAMENT"),
                              QString::number(amount, 'f', 2).replace(u'.', u','));
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), relacao);
        ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("DSHISTLANC"))); // leaves the relationship
        if (!parteB.isEmpty()) {
            // Keys typed into the Part B field do not reach its value off screen (to be looked
            // into), so the account is set as the lookup sets it.
            s->cdsLancParteACDCONTCTBLB->SetAsString(parteB);
        }
        ASSERT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Insert);
    }

    // Clicks the saved row with that code and the toolbar's Alterar.
    void editRow(const QString& code)
    {
        TfrmLalurA* s = screen();
        if (s->pgcPadrao->ActivePage() != s->tshFolhaDados) {
            ASSERT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFolhaDados));
        }
        ASSERT_TRUE(driver().selectRowWhere(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), code)) << code.toStdString();
        driver().click(s->sbtAlterar);
        ASSERT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Edit);
    }

    // Clicks the toolbar's Confirmar and reports whether the save was refused (the row is still
    // being edited).
    bool postRefused()
    {
        driver().click(screen()->sbtConfirmar);
        return screen()->cdsLancParteA->State() != classlib::TDataSetState::Browse;
    }

    QString focusedField() const
    {
        TfrmLalurA* s = screen();
        if (focused() == s->dbgPadrao) {
            classlib::TField* f = s->dbgPadrao->SelectedField();
            return f ? f->FieldName() : QString();
        }
        return focused() ? focused()->objectName() : QString();
    }

    bool onDetailPage() const { return screen()->pgcPadrao->ActivePage() == screen()->tshFormulario; }
};
