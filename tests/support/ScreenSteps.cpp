/*
 * Plays one user action directly on the dataset and the grid, without key or mouse events.
 */
#include "ScreenSteps.h"

#include "ClientDataSet.h"
#include "ScriptedDialogs.h"
#include "TDBGrid.h"
#include "TForm.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace testsupport {

void linkFirstPostingOfDay(classlib::TForm* screen, classlib::ScriptedDialogs& dialogs, const QDate& date)
{
    auto* entries = screen->findChild<classlib::TClientDataSet*>(QStringLiteral("cdsLancCont"));
    auto* grid = screen->findChild<classlib::TDBGrid*>(QStringLiteral("dbgLancContas"));
    // ASSERT_TRUE leaves only this function; the calling test goes on.
    ASSERT_TRUE(entries && grid) << "not the adjustments screen";
    entries->Insert();
    entries->FieldByName(QStringLiteral("DTLANCCONT"))->SetAsQDate(date);
    ASSERT_TRUE(grid->SetSelectedField(entries->FieldByName(QStringLiteral("NRLANCCONT"))));
    // Queued before the button is pressed, so the answer is ready when the search asks. Row 0 is
    // the first record.
    dialogs.expectLookup([](classlib::TDataSource*) { return 0; });
    grid->EditButtonClick();
    QCoreApplication::processEvents();
    entries->Post();
}

} // namespace testsupport
