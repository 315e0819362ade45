#pragma once

// Helpers shared by the adjustment tests: a new row built through the record set, a post
// that is expected to be refused, and where the focus ended up.
#include "ScreenFixture.h"

#include "Exceptions.h"
#include "TDBGrid.h"
#include "TPageControl.h"
#include "TTabSheet.h"

#include <QDate>

class AdjustmentTest : public ScreenFixture {
public:
    void mark() { markCalls(); }

    int year() const { return QDate::currentDate().year(); }
    double day(int month, int d) const { return classlib::dateToDays(QDate(year(), month, d)); }

    // Inserts a row (the new-row defaults run) and fills it as a user would have.
    void newRow(const QString& code, const QString& relacao, double amount,
                const QString& history = QStringLiteral("Histórico"), const QString& parteB = {})
    {
        TfrmLalurA* s = screen();
        s->cdsLancParteA->Insert();
        s->cdsLancParteACDLANCAMENT->SetAsString(code);
        s->cdsLancParteAIDTIPOLANC->SetAsString(QStringLiteral("A"));
        s->cdsLancParteAIDRELACAO->SetAsString(relacao);
        s->cdsLancParteADSHISTLANC->SetAsString(history);
        s->cdsLancParteAVRLANCAMENT->SetAsFloat(amount);
        if (!parteB.isEmpty()) {
            s->cdsLancParteACDCONTCTBLB->SetAsString(parteB);
        }
    }

    // Moves to the saved row with that code and puts it into edit.
    void editRow(const QString& code)
    {
        TfrmLalurA* s = screen();
        ASSERT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("CDLANCAMENT"), code)) << code.toStdString();
        s->cdsLancParteA->Edit();
    }

    // Posts and reports whether the post was refused (the silent abort after the message).
    bool postRefused()
    {
        try {
            screen()->cdsLancParteA->Post();
        } catch (const classlib::EAbort&) {
            return true;
        }
        return false;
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
