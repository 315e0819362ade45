#pragma once

// The host's real main window with the module opened from it, on a fresh demo server, the
// host settings pointed at it and dialogs scripted; the user's hands on the screen.
#include "HostMainWindow.h"
#include "ScreenDriver.h"
#include "ScriptedDialogs.h"
#include "TForm.h"
#include "TestServer.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

class HostWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Chooses an entry of the main window's menu by its texts.
    void chooseMenu(const QString& menu, const QString& entry);
    // The grid of the screen with that name.
    classlib::TDBGrid* grid(const char* name) const;

    testsupport::TestServer server;
    std::unique_ptr<classlib::ScriptedDialogs> dialogs;
    std::unique_ptr<HostMainWindow> window;
    QPointer<classlib::TForm> screen;
    std::unique_ptr<testsupport::ScreenDriver> driver;
};
