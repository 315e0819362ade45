/*
 * Each open makes a new database, numbered by a counter per driver, upgrades its schema and then
 * adds the demo rows if asked. The selection handed to a register reader names that same database
 * and year.
 */
#include "EcfFixture.h"

#include "DemoData.h"
#include "DemoDataFindings.h"
#include "PrivatePostgres.h"
#include "Schema.h"

void EcfFixture::open(bool demo)
{
    // A test may call open again after SetUp, for instance without demo rows; the earlier
    // connection is closed before database names the new one.
    db.reset();
    if (QString::fromLatin1(GetParam()) == QLatin1String("postgresql")) {
        static int serial = 0;
        database = PrivatePostgres::freshDatabase(QStringLiteral("ecf_%1").arg(++serial));
        if (database.isEmpty()) {
            GTEST_SKIP() << "PostgreSQL is not available";
        }
    } else {
        ASSERT_TRUE(m_dir.isValid());
        static int serial = 0;
        database = m_dir.filePath(QStringLiteral("ecf-%1.db").arg(++serial));
    }
    db = std::make_unique<server::Database>(server::DatabaseSettings{database, false});
    server::Schema::upgrade(*db);
    if (demo) {
        server::DemoData::fill(*db, kYear);
        server::DemoDataFindings::fill(*db, kYear);
    }
}

void EcfFixture::TearDown()
{
    db.reset();
}

ecf::RegisterSelection EcfFixture::selection(const QString& company) const
{
    ecf::RegisterSelection s;
    s.database = database;
    s.company = company;
    s.year = kYear;
    return s;
}

std::string driverName(const ::testing::TestParamInfo<const char*>& info)
{
    return info.param;
}
