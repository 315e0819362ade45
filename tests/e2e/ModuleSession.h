#pragma once

// A session of the real programs: lalur-server started as a separate process on a fresh demo
// database, libfsc41500.so loaded from the modules folder by the host's package loader
// (Initialize, then IniProc opens the screen), scripted dialogs, and the user's hands
// (ScreenDriver) on the screen found through the exported unit variable.

#include "AdjustmentSteps.h"
#include "PackageLoader.h"
#include "ScreenSession.h"
#include "TestCertificate.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class TfrmLalurA;

namespace e2e {

class ModuleSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // True: the office set-up, TLS with a pinned certificate and a user the screen logs in as
    // (the login is answered for the user; typing it is the login test's business).
    virtual bool office() const { return false; }

    TfrmLalurA* screen() const;
    testsupport::ScreenDriver& driver() { return m_session.driver(); }
    // The steps shared with the screen tests, done by the same hands.
    testsupport::AdjustmentSteps steps() { return {driver(), dlg()}; }
    classlib::ScriptedDialogs& dlg() { return m_session.dialogs(); }
    testsupport::TestServer& server() { return m_session.server(); }

    // The user leaves the header: the selection loads.
    void load();
    // Checks every invariant; the stage names the point of the session in the failure text.
    void expectConsistent(const QString& stage);
    // Methods called since the last markCalls().
    QStringList calls() const { return m_session.calls(); }
    void markCalls() { m_session.markCalls(); }

    // Reads of the server's database file (bound values only).
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    // The first day with a ledger item of the account for company "01", from the given day
    // (by default the first of the year) on.
    QDate firstItemDate(const QString& account, const QDate& from = {}) const;
    static int year() { return QDate::currentDate().year(); }

private:
    std::unique_ptr<testsupport::TestCertificate> m_certificate;
    testsupport::ScreenSession m_session;
    std::unique_ptr<PackageLoader> m_loader;
};

} // namespace e2e
