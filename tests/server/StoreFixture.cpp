/*
 * Gives each parameterised test a freshly filled demo store and builds the rows that tests send to
 * it. SetUp chooses the database from the test parameter, then drops, recreates and fills the
 * tables before the service is built on the open connection; TearDown goes the opposite way. The
 * row builders supply fixed values and leave the rest to testsupport.
 */
#include "StoreFixture.h"

#include "ChangeSetRows.h"

#include "DemoData.h"
#include "Layouts.h"
#include "PrivatePostgres.h"
#include "Schema.h"
#include "Values.h"

#include <QDate>

using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;

void StoreFixture::SetUp()
{
    if (QString::fromLatin1(GetParam()) == QLatin1String("postgresql")) {
        settings.database = PrivatePostgres::url();
        if (settings.database.isEmpty()) {
            // Returns from SetUp, so db and service stay null; TearDown's resets accept that.
            GTEST_SKIP() << "PostgreSQL is not available";
        }
    } else {
        ASSERT_TRUE(m_dir.isValid());
        settings.database = m_dir.filePath(QStringLiteral("store.db"));
    }
    db = std::make_unique<server::Database>(settings);
    server::Schema::dropAll(*db);
    server::Schema::upgrade(*db);
    server::DemoData::fill(*db);
    service = std::make_unique<server::LalurService>(*db);
}

void StoreFixture::TearDown()
{
    // The service was built on *db, so it goes first.
    service.reset();
    db.reset();
}

// The shared builders with the values these tests use: 15 May of this year, account
// 4.1.1.01.0004 ("Brindes").
namespace {
double testDay()
{
    return server::values::daysOf(QDate(QDate::currentDate().year(), 5, 15));
}
} // namespace

TRow adjustmentRow(double nr, const QString& relation, double amount, const QString& partB, const QString& kind,
                   const QString& tax)
{
    // An empty partB, such as the default, is passed on as a null QString.
    return testsupport::adjustmentRow(nr, relation, kind, tax, testDay(), QStringLiteral("Ajuste de teste"), amount,
                                      partB.isEmpty() ? QString() : partB);
}

TRow lineRow(double nrLalurA, double nrConta, double amount)
{
    return testsupport::lineRow(nrLalurA, nrConta, testDay(), QStringLiteral("4.1.1.01.0004"),
                                QStringLiteral("Brindes"), amount);
}

TRow entryRow(double nrConta, double nrLanc, double amount)
{
    return testsupport::entryRow(nrConta, nrLanc, testDay(), QStringLiteral("4.1.1.01.0004"), amount);
}
