#pragma once

#include "Database.h"
#include "NetConnection.h"
#include "TestServer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

struct HostileText {
    const char* name;
    QString value;
};

// The hostile texts tried in every string argument and text field.
QVector<HostileText> hostileTexts();

// A demo server with one stored adjustment of relationship 3, its account line and a linked
// entry to hang children on, and three numbers drawn for the rows the tests insert.
// Parameter: "sqlite" or "postgresql" (skipped when not installed).
class HostileFixture : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;

    // The dump must equal the one taken at the start, the checker find nothing, and the
    // server still answer a plain call.
    void expectUntouched(const std::string& where);
    // The stored value of one column of the row with that key (read beside the server).
    QVariant storedScalar(const QString& sql, const QVariantList& binds);
    QVariant storedValue(const QString& table, const QString& column, const QString& keyColumn, double key);

    testsupport::TestServer server;
    QString database;
    std::unique_ptr<rpc::TNetConnection> net;
    std::unique_ptr<server::Database> db; // beside the server, for dumps and reads
    QStringList before;
    double parentAdjustment = 0;
    double parentLine = 0;
    double newAdjustment = 0;
    double newLine = 0;
    double newEntry = 0;
};
