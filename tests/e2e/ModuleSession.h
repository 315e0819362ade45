#pragma once

// A session of the real programs: lalur-server started as a separate process on a fresh demo
// database, libfsc41500.so loaded from the modules folder with QLibrary the way the host's
// package loader does (Initialize, then IniProc opens the screen), scripted dialogs, and the
// user's hands (ScreenDriver) on the screen found through the exported unit variable.

#include "ScreenDriver.h"
#include "ScriptedDialogs.h"
#include "TestServer.h"

#include <QDate>
#include <QLibrary>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class TfrmLalurA;

namespace e2e {

class ModuleSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TfrmLalurA* screen() const;
    testsupport::ScreenDriver& driver() { return *m_driver; }
    classlib::ScriptedDialogs& dlg() { return *m_dialogs; }
    testsupport::TestServer& server() { return m_server; }

    // The user leaves the header: the selection loads.
    void load();
    // Checks every invariant; the stage names the point of the session in the failure text.
    void expectConsistent(const QString& stage);
    // Methods called since the last markCalls().
    QStringList calls() const;
    void markCalls();

    // Reads of the server's database file (bound values only).
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    // The first day of the year with a ledger item of the account for company "01".
    QDate firstItemDate(const QString& account) const;
    static int year() { return QDate::currentDate().year(); }

    // The server process's id (a child of this process), 0 when none is running.
    qint64 serverPid() const;

private:
    testsupport::TestServer m_server;
    std::unique_ptr<classlib::ScriptedDialogs> m_dialogs;
    std::unique_ptr<testsupport::ScreenDriver> m_driver;
    std::unique_ptr<QLibrary> m_module;
    void (*m_finalize)() = nullptr;
    TfrmLalurA** m_frmLalurA = nullptr;
    qsizetype m_mark = 0;
};

} // namespace e2e
