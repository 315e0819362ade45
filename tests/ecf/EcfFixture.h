#pragma once

#include "Database.h"
#include "RegisterReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A server database on the driver named by the test parameter ("sqlite" or "postgresql"),
// with the schema and, when asked, the demo content of kYear. Skips when the driver is
// unavailable. db is a writing connection of the server's kind, for fixtures and for saves
// made while a register is being read.
class EcfFixture : public ::testing::TestWithParam<const char*> {
protected:
    static constexpr int kYear = 2025;

    void SetUp() override { open(true); }
    void TearDown() override;
    void open(bool demo);

    ecf::RegisterSelection selection(const QString& company = QStringLiteral("01")) const;

    QString database;
    std::unique_ptr<server::Database> db;

private:
    QTemporaryDir m_dir;
};

// Readable names for the two drivers in test names.
std::string driverName(const ::testing::TestParamInfo<const char*>& info);
#define ECF_ON_BOTH_DRIVERS(Suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::Values("sqlite", "postgresql"), driverName)
