#pragma once

// The fixture of the Part B screen's tests: a fresh demo server, the host settings pointed at
// it, scripted dialogs, an opener of the adjustments screen that records what it was asked,
// and the screen created the way the host opens it (CriaParteB).

#include "Cli_parteb.h"
#include "ScreenDriver.h"
#include "ScriptedDialogs.h"
#include "TestServer.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>

class ParteBFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TfrmParteB* screen() const { return frmParteB(); }
    classlib::ScriptedDialogs& dlg() { return *m_dialogs; }
    testsupport::TestServer& server() { return m_server; }
    testsupport::ScreenDriver& driver() { return *m_driver; }

    // Leaves the header for the list, as a user does: the selection loads.
    void load();
    // The grid's row whose account is code, or -1.
    int rowOf(classlib::TDBGrid* grid, const QString& code) const;
    // The account's figures as the list shows them: "opening D/C partA D/C partB D/C closing D/C".
    QString figures(const QString& code) const;
    // Chooses the detail tab as the user does.
    void openDetail();

    static int year() { return QDate::currentDate().year(); }

    struct Opened {
        QString company, tax;
        QDate from, to;
        double nr = 0;
    };
    QList<Opened> opened; // what the screen asked the adjustments screen to open

private:
    testsupport::TestServer m_server;
    std::unique_ptr<classlib::ScriptedDialogs> m_dialogs;
    std::unique_ptr<testsupport::ScreenDriver> m_driver;
};
