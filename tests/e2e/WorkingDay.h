#pragma once

// The steps of a working day on the adjustments screen, done as a user does them: toolbar
// buttons, cells typed, lookups and dialogs answered. Each returns when the step is over
// (saved, refused or failed); failures of the test's own expectations are recorded.

#include "ModuleSession.h"

#include <QDate>
#include <QString>

namespace e2e {

class WorkingDay : public ModuleSession {
protected:
    // A new adjustment on the list page: code typed (or picked in the lookup), relationship,
    // history, amount, Part B account. Returns its number. Not confirmed.
    double newAdjustment(const QString& code, const QString& relacao, double amount, const QString& parteB = {},
                         bool codeByLookup = false);
    // The confirm button of the toolbar.
    void confirm();
    // The current adjustment's detail page (its account lines and entries load).
    void openDetail();
    void backToList();
    bool onAdjustment(double nrSeqLalurA);

    // A new account line whose first entry of the year is linked by hand (date, then the
    // search on the number column picking the first item of that date); saving the entry
    // saves the line and the adjustment.
    void lineWithEntryByHand(const QString& account);
    // Links to the current account line, by hand, the first item of the line's account on the
    // date (the search picks it); saving the entry saves the line and the adjustment.
    void linkEntryByHand(const QDate& date);
    // A new account line saved empty with the offer of automatic linking accepted for the range.
    // errorExpected: an error box is expected after the range is confirmed.
    void lineWithAutomaticLinking(const QString& account, const QDate& from, const QDate& to,
                                  bool errorExpected = false);
    // The delete button at the level that has the focus, the question answered yes.
    void deleteFocused(QWidget* level);
    // The import dialog with the file and the table kind (0 M300A, 1 M350A), confirmed.
    void importTable(const QString& path, int tipo);
    // The verify command of the toolbar: the selection loads again.
    void reload();

    static const QString kParteB;  // analytic account used as Part B account
    static const QString kBrindes; // ledger account with items most weeks
    static const QString kEnergia; // ledger account with one item a month
    static const QString kMultas;
};

} // namespace e2e
