// The date-range dialog of the automatic linking: its checks, its results and its reuse.
#include "accounts_Fixture.h"

#include "Cli_fsc41520.h"
#include "Exceptions.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TSpeedButton.h"

#include <cmath>

using classlib::mrCancel;
using classlib::mrOk;

namespace {

class RangeDialogTest : public AccountsFixture {
protected:
    // Shows the dialog; act runs while it is up and answers for it.
    void show(std::function<classlib::TModalResult(TfrmLancamentos*)> act)
    {
        dlg().expectModal([act](QWidget*) { return act(frmLancamentos); });
        CriaLancamentos();
        ASSERT_NE(frmLancamentos, nullptr);
    }
    static void setDates(const QDate& from, const QDate& to)
    {
        frmLancamentos->depDataIni->SetDate(from.isValid() ? classlib::dateToDays(from) : 0);
        frmLancamentos->depDataFin->SetDate(to.isValid() ? classlib::dateToDays(to) : 0);
    }
};

TEST_F(RangeDialogTest, ConfirmChecksTheDatesInOrder)
{
    const struct {
        const char* name;
        QDate from, to;
        QString error;
        bool focusOnStart;
    } cases[] = {
        {"both empty", {}, {}, QStringLiteral("Data inicial deve ser informada."), true},
        {"start empty", {}, day(3, 10), QStringLiteral("Data inicial deve ser informada."), true},
        {"end empty", day(3, 10), {}, QStringLiteral("Data final deve ser informada."), false},
        {"start after end", day(3, 11), day(3, 10),
         QStringLiteral("Data final deve ser maior ou menor à data inicial."), false},
    };
    openAdjustment();
    newLine(kContaA);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show([&](TfrmLancamentos* d) {
            setDates(c.from, c.to);
            // Start the focus on the other date, so the check has to move it.
            (c.focusOnStart ? d->depDataFin : d->depDataIni)->SetFocus();
            dlg().expectError(c.error);
            EXPECT_THROW(d->sbtConfirmaClick(d->sbtConfirma), classlib::EAbort);
            EXPECT_EQ(d->ActiveControl(),
                      c.focusOnStart ? static_cast<QWidget*>(d->depDataIni) : static_cast<QWidget*>(d->depDataFin));
            EXPECT_EQ(d->dtDataIni, 0);
            EXPECT_EQ(d->dtDataFin, 0);
            return mrCancel;
        });
    }
}

TEST_F(RangeDialogTest, ConfirmedDatesAreWholeDaysAndLastOnlyUntilTheNextShow)
{
    const struct {
        const char* name;
        QDate from, to;
    } cases[] = {
        {"a range", day(3, 1), day(3, 31)},
        {"the same day", day(3, 10), day(3, 10)},
    };
    openAdjustment();
    newLine(kContaA);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show([&](TfrmLancamentos* d) {
            setDates(c.from, c.to);
            d->sbtConfirmaClick(d->sbtConfirma);
            return mrOk;
        });
        EXPECT_DOUBLE_EQ(frmLancamentos->dtDataIni, classlib::dateToDays(c.from));
        EXPECT_DOUBLE_EQ(frmLancamentos->dtDataFin, classlib::dateToDays(c.to));
        EXPECT_EQ(std::trunc(frmLancamentos->dtDataIni), frmLancamentos->dtDataIni);
        EXPECT_EQ(std::trunc(frmLancamentos->dtDataFin), frmLancamentos->dtDataFin);

        // Closed without confirming: nothing, even after the confirmed use.
        show([](TfrmLancamentos*) { return mrCancel; });
        EXPECT_EQ(frmLancamentos->dtDataIni, 0);
        EXPECT_EQ(frmLancamentos->dtDataFin, 0);
    }
}

TEST_F(RangeDialogTest, ASecondUseKeepsTheDatesAndShowsTheLineOfTheMoment)
{
    openAdjustment();
    TfrmLalurA* f = screen();
    newLine(kContaA);
    f->cdsContasLancParteANMCONTCTBL->SetAsString(QStringLiteral("Conta A"));
    show([&](TfrmLancamentos* d) {
        EXPECT_EQ(d->medCdEmpresa->Text().trimmed(), QStringLiteral("01"));
        EXPECT_EQ(d->medNmEmpresa->Text().trimmed(), f->medNmEmpresa->text().trimmed());
        EXPECT_EQ(d->medConta->Text(), kContaA);
        EXPECT_EQ(d->medNomeConta->Text(), QStringLiteral("Conta A"));
        setDates(day(4, 1), day(4, 30));
        return mrCancel;
    });

    f->cdsContasLancParteACDCONTCTBL->SetAsString(kContaB);
    f->cdsContasLancParteANMCONTCTBL->SetAsString(QStringLiteral("Conta B"));
    show([&](TfrmLancamentos* d) {
        EXPECT_EQ(d->depDataIni->Date(), day(4, 1));
        EXPECT_EQ(d->depDataFin->Date(), day(4, 30));
        EXPECT_EQ(d->medConta->Text(), kContaB);
        EXPECT_EQ(d->medNomeConta->Text(), QStringLiteral("Conta B"));
        EXPECT_EQ(d->dtDataIni, 0);
        return mrCancel;
    });
    f->cdsContasLancParteA->Cancel();
}

TEST_F(RangeDialogTest, EnterConfirmsAndEscClosesFromTheKeyboard)
{
    openAdjustment();
    newLine(kContaA);
    const struct {
        const char* name;
        Qt::Key key;
        classlib::TModalResult result;
        double from, to;
    } cases[] = {
        {"Enter", Qt::Key_Return, mrOk, classlib::dateToDays(day(4, 1)), classlib::dateToDays(day(4, 30))},
        {"Esc", Qt::Key_Escape, mrCancel, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show([&](TfrmLancamentos* d) {
            testsupport::ScreenDriver keys(d);
            if (keys.focused() != d->depDataIni) {
                keys.pressBacktab(); // a second showing keeps the focus where it was left
            }
            EXPECT_EQ(keys.focused(), d->depDataIni);
            keys.typeText(day(4, 1).toString(QStringLiteral("ddMMyyyy")));
            EXPECT_EQ(d->depDataIni->Text(), day(4, 1).toString(QStringLiteral("dd/MM/yyyy")));
            keys.pressTab();
            EXPECT_EQ(keys.focused(), d->depDataFin);
            keys.typeText(day(4, 30).toString(QStringLiteral("ddMMyyyy")));
            keys.pressKey(c.key);
            EXPECT_EQ(d->ModalResult(), c.result);
            return d->ModalResult();
        });
        EXPECT_DOUBLE_EQ(frmLancamentos->dtDataIni, c.from);
        EXPECT_DOUBLE_EQ(frmLancamentos->dtDataFin, c.to);
    }
    screen()->cdsContasLancParteA->Cancel();
}

} // namespace
