#pragma once

#include <QDate>
#include <QString>

namespace classlib {
class ScriptedDialogs;
class TForm;
} // namespace classlib

namespace testsupport {

// Steps on the adjustments screen that several test folders take, found by the components'
// names so they need nothing of the module's own types.

// Links a posting of the date to the current account line: a new entry with the date, the
// first posting the search offers, the entry posted (its save runs the line's and the
// adjustment's).
void linkFirstPostingOfDay(classlib::TForm* screen, classlib::ScriptedDialogs& dialogs, const QDate& date);

} // namespace testsupport
