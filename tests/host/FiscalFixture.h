#pragma once

#include "FiscalMenu.h"
#include "PackageLoader.h"
#include "ScriptedDialogs.h"
#include "TestServer.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class EcfFindingsWindow;
class QMenu;

// The host's Fiscal menu on a main window of its own, with the real module loader, a demo
// server and the host settings pointed at its database; dialogs scripted.
class FiscalFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the Fiscal menu on the menu bar and clicks the entry, as the user does.
    void chooseMenu(QAction* entry);
    // The findings window on screen, or nullptr.
    static EcfFindingsWindow* findingsWindow();
    // Types text into a line edit (or an editable combo box's) after selecting what it holds.
    static void retype(QWidget* edit, const QString& text);
    static void click(QWidget* parent, const char* buttonName);

    QTemporaryDir dir;
    testsupport::TestServer server;
    std::unique_ptr<classlib::ScriptedDialogs> dialogs;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<PackageLoader> loader;
    QMenu* fiscal = nullptr;
    FiscalMenu* menu = nullptr;
};
