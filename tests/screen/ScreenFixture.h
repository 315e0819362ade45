#pragma once

// The fixture of every screen test: a fresh demo server, the host settings pointed at it,
// scripted dialogs, and the screen created the way the host opens it (CriaLalurA).

#include "AdjustmentSteps.h"
#include "Cli_fsc41500.h"
#include "ScreenSession.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fixtures that test the launch itself return false and call openScreen() themselves.
    virtual bool createScreenInSetUp() const { return true; }
    // CriaLalurA under the module's unit initialization; turns the call log on.
    void openScreen();
    // Destroys the screen the way the host does when it closes.
    void destroyScreen();

    TfrmLalurA* screen() const { return frmLalurA; }
    classlib::ScriptedDialogs& dlg() { return m_session.dialogs(); }
    testsupport::TestServer& server() { return m_session.server(); }
    // The user's hands on the current screen (made by openScreen).
    testsupport::ScreenDriver& driver() { return m_session.driver(); }
    // The steps shared with the end-to-end tests, done by the same hands.
    testsupport::AdjustmentSteps steps() { return {driver(), dlg()}; }

    // Moves the focus from the header to the list, as a user leaving the header does: the
    // adjustments of the header's selection (by default company "01", current year, IRPJ) load.
    // Fails the test when the focus did not leave the header.
    void load();
    // Moves the focus to a control through the form (the exit chain runs first); false on a veto.
    bool focus(QWidget* control);
    QWidget* focused() const;

    // Server methods called since the last markCalls() (or since the screen was created).
    QStringList calls() const { return m_session.calls(); }
    void markCalls() { m_session.markCalls(); }

    // Texts of the dialogs shown since the last clear.
    QStringList shownTexts() { return dlg().shownTexts(); }

private:
    testsupport::ScreenSession m_session;
};
