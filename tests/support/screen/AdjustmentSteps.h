#pragma once

// The user's steps on the adjustments screen that the screen and the end-to-end tests share,
// done with real keys and clicks (ScreenDriver); dialogs are answered through the queue given.

#include "ScreenDriver.h"
#include "ScriptedDialogs.h"

#include <QDate>
#include <QString>

class TfrmLalurA;
namespace classlib {
class TClientDataSet;
}

namespace testsupport {

class AdjustmentSteps {
public:
    AdjustmentSteps(ScreenDriver& driver, classlib::ScriptedDialogs& dialogs) : m_driver(driver), m_dialogs(dialogs) {}

    // The adjustment with that number current (its row clicked on the list page), with edit
    // the toolbar's Alterar clicked, and its detail page chosen by its tab.
    void openAdjustment(double nrSeqLalurA, bool edit);
    // A new account line (the toolbar's Incluir from the accounts grid, or its Insert key)
    // with the account's code typed into its cell and Tab pressed. Not saved.
    void newLine(const QString& account);
    // Links to the current line, by hand, the first ledger item of the line's account on the
    // date: a new row of the entries grid, the date typed, the search of the number column
    // answered with its first row, the toolbar's Confirmar. Saving the entry saves the line
    // and the adjustment. errorOnConfirm: the error Confirmar is expected to show after that.
    void linkEntryByHand(const QDate& date, const QString& errorOnConfirm = {});
    // Queues the answers to the offer of automatic linking: yes, then the range typed into the
    // dialog and confirmed there. An invalid from closes the dialog without confirming.
    void answerAutomaticLinking(const QDate& from, const QDate& to);
    // Types the range into the open range dialog and clicks its Confirma; returns the answer
    // the dialog closed with.
    static classlib::TModalResult confirmRange(const QDate& from, const QDate& to);

    // A date as a user types it into a date cell or field.
    static QString typed(const QDate& date) { return date.toString(QStringLiteral("ddMMyyyy")); }

private:
    TfrmLalurA* screen() const;
    void newRow(classlib::TClientDataSet* rows); // on the focused grid of that record set
    ScreenDriver& m_driver;
    classlib::ScriptedDialogs& m_dialogs;
};

} // namespace testsupport
