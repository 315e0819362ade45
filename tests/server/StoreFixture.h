#pragma once

#include "ChangeSetRows.h"
#include "Database.h"
#include "LalurService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A demo database on the driver named by the test parameter ("sqlite" or "postgresql"),
// with the service running on its own connection. Skips when the driver is unavailable.
class StoreFixture : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    void TearDown() override;

    server::DatabaseSettings settings;
    std::unique_ptr<server::Database> db;
    std::unique_ptr<server::LalurService> service;

private:
    QTemporaryDir m_dir;
};

// Rows in field order for the three change sets, from the values that matter in a test.
classlib::TRow adjustmentRow(double nr, const QString& relation, double amount, const QString& partB = {},
                             const QString& kind = QStringLiteral("A"), const QString& tax = QStringLiteral("I"));
classlib::TRow lineRow(double nrLalurA, double nrConta, double amount);
classlib::TRow entryRow(double nrConta, double nrLanc, double amount);
using testsupport::insertDelta;
