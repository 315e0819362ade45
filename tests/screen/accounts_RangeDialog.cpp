// The date-range dialog of the automatic linking: its checks, its results and its reuse. It is
// opened as the screen opens it (CriaLancamentos); in it the user types the dates and clicks.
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

// Each test hands show() an action that runs while the dialog is up, then reads dtDataIni and
// dtDataFin from the same frmLancamentos after it closes. The tests insert an account line first,
// because the dialog shows the account of the current line, and those that reach the end of the
// edit cancel that line.
class RangeDialogTest : public AccountsFixture {
protected:
    // Shows the dialog; act runs while it is up and answers for it.
    void show(std::function<classlib::TModalResult(TfrmLancamentos*)> act)
    {
        // The answer has to be queued before CriaLancamentos, which does not return until the
        // dialog closes. The pointer is read when the action runs, not when it is queued, so act
        // gets the form that is being shown.
        dlg().expectModal([act](QWidget*) { return act(frmLancamentos); });
        CriaLancamentos();
        ASSERT_NE(frmLancamentos, nullptr);
    }
    // Types the dates into the dialog's fields (an invalid date: the field emptied).
    static void typeDates(testsupport::ScreenDriver& keys, const QDate& from, const QDate& to)
    {
        const std::pair<QWidget*, QDate> fields[] = {{frmLancamentos->depDataIni, from},
                                                     {frmLancamentos->depDataFin, to}};
        for (const auto& [field, date] : fields) {
            // The form keeps its dates from one showing to the next, so without clearing, the new
            // digits would meet the previous case's text.
            keys.clearText(field);
            if (date.isValid()) {
                keys.typeText(testsupport::AdjustmentSteps::typed(date));
            }
        }
    }
};

// With both dates empty the start is the one reported, which fixes the order of the checks: start
// present, end present, then start not after end.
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
        show([&](TfrmLancamentos* d) -> classlib::TModalResult {
            testsupport::ScreenDriver keys(d);
            typeDates(keys, c.from, c.to);
            // Start the focus on the other date, so the check has to move it.
            EXPECT_TRUE(keys.focus(c.focusOnStart ? d->depDataFin : d->depDataIni));
            dlg().expectError(c.error);
            keys.click(d->sbtConfirma);
            // A refused confirmation must leave ModalResult alone, since setting it to mrOk would
            // close the dialog over the error.
            EXPECT_NE(d->ModalResult(), mrOk) << "the dialog stays";
            EXPECT_EQ(d->ActiveControl(),
                      c.focusOnStart ? static_cast<QWidget*>(d->depDataIni) : static_cast<QWidget*>(d->depDataFin));
            // The results stay 0 even when one field holds a good date: in "end empty" 10 March is
            // typed as the start, yet dtDataIni is not filled until every check has passed.
            EXPECT_EQ(d->dtDataIni, 0);
            EXPECT_EQ(d->dtDataFin, 0);
            return mrCancel;
        });
    }
}

// The same-day case marks the edge of the range check: 10 March to 10 March is accepted, while 11
// March to 10 March is refused in the test above.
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
        show([&](TfrmLancamentos* d) -> classlib::TModalResult {
            testsupport::ScreenDriver keys(d);
            typeDates(keys, c.from, c.to);
            keys.click(d->sbtConfirma);
            EXPECT_EQ(d->ModalResult(), mrOk);
            return d->ModalResult();
        });
        EXPECT_DOUBLE_EQ(frmLancamentos->dtDataIni, classlib::dateToDays(c.from));
        EXPECT_DOUBLE_EQ(frmLancamentos->dtDataFin, classlib::dateToDays(c.to));
        // Equal to its own truncation means the day number carries no time of day.
        EXPECT_EQ(std::trunc(frmLancamentos->dtDataIni), frmLancamentos->dtDataIni);
        EXPECT_EQ(std::trunc(frmLancamentos->dtDataFin), frmLancamentos->dtDataFin);

        // Closed without confirming: nothing, even after the confirmed use.
        show([](TfrmLancamentos*) { return mrCancel; });
        // The confirmed showing just before left c.from and c.to in this same object, so zeros
        // here prove that the old results were dropped and cannot be taken for a new answer.
        EXPECT_EQ(frmLancamentos->dtDataIni, 0);
        EXPECT_EQ(frmLancamentos->dtDataFin, 0);
    }
}

TEST_F(RangeDialogTest, ASecondUseKeepsTheDatesAndShowsTheLineOfTheMoment)
{
    openAdjustment();
    TfrmLalurA* f = screen();
    newLine(kContaA); // leaving the code cell brings the account's name
    show([&](TfrmLancamentos* d) {
        EXPECT_EQ(d->medCdEmpresa->Text().trimmed(), QStringLiteral("01"));
        EXPECT_EQ(d->medNmEmpresa->Text().trimmed(), f->medNmEmpresa->text().trimmed());
        EXPECT_EQ(d->medConta->Text(), kContaA);
        EXPECT_EQ(d->medNomeConta->Text(), QStringLiteral("Conta A"));
        testsupport::ScreenDriver keys(d);
        // These dates are typed and the dialog is then cancelled, so the next showing proves that
        // the fields keep their text without any confirmation.
        typeDates(keys, day(4, 1), day(4, 30));
        return mrCancel;
    });

    // The line's account typed again.
    driver().typeIntoCell(f->dbgContasLancParteA, QStringLiteral("CDCONTCTBL"), QString(kContaB).remove(u'.'));
    // Leaving the code cell is what looks the account up and fills its name; the second showing
    // expects "Conta B" from it.
    driver().pressTab();
    show([&](TfrmLancamentos* d) {
        EXPECT_EQ(d->depDataIni->Date(), day(4, 1));
        EXPECT_EQ(d->depDataFin->Date(), day(4, 30));
        EXPECT_EQ(d->medConta->Text(), kContaB);
        EXPECT_EQ(d->medNomeConta->Text(), QStringLiteral("Conta B"));
        // The field shows 1 April while the result is 0: the typed dates survive between showings,
        // the results do not.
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
    // Enter runs first and leaves confirmed dates in the form, so the zeros expected for Esc also
    // show that those were cleared, although Esc follows the same typing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show([&](TfrmLancamentos* d) -> classlib::TModalResult {
            testsupport::ScreenDriver keys(d);
            if (keys.focused() != d->depDataIni) {
                keys.pressBacktab(); // a second showing keeps the focus where it was left
            }
            EXPECT_EQ(keys.focused(), d->depDataIni);
            // Only the eight digits are typed; the field puts in the slashes, so 0104 and the year
            // read back as 01/04/ and the year.
            keys.typeText(day(4, 1).toString(QStringLiteral("ddMMyyyy")));
            EXPECT_EQ(d->depDataIni->Text(), day(4, 1).toString(QStringLiteral("dd/MM/yyyy")));
            keys.pressTab();
            EXPECT_EQ(keys.focused(), d->depDataFin);
            keys.typeText(day(4, 30).toString(QStringLiteral("ddMMyyyy")));
            // The key is pressed with the focus still in the end date, so Enter has to take the
            // date being typed and confirm without the button being clicked.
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
