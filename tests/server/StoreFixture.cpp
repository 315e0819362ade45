#include "StoreFixture.h"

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
    service.reset();
    db.reset();
}

TRow adjustmentRow(double nr, const QString& relation, double amount, const QString& partB, const QString& kind,
                   const QString& tax)
{
    const double date = server::values::daysOf(QDate(QDate::currentDate().year(), 5, 15));
    return {QStringLiteral("01"),
            date,
            QStringLiteral("2.12"),
            QStringLiteral("Outras adições"),
            kind,
            relation,
            QStringLiteral("Ajuste de teste"),
            amount,
            partB.isEmpty() ? QVariant() : QVariant(partB),
            tax,
            nr};
}

TRow lineRow(double nrLalurA, double nrConta, double amount)
{
    const double date = server::values::daysOf(QDate(QDate::currentDate().year(), 5, 15));
    return {QStringLiteral("01"),
            date,
            QStringLiteral("2.12"),
            QStringLiteral("4.1.1.01.0004"),
            QStringLiteral("Brindes"),
            amount,
            amount < 0 ? QStringLiteral("D") : QStringLiteral("C"),
            nrLalurA,
            nrConta};
}

TRow entryRow(double nrConta, double nrLanc, double amount)
{
    const double date = server::values::daysOf(QDate(QDate::currentDate().year(), 5, 15));
    return {QStringLiteral("01"),
            QStringLiteral("4.1.1.01.0004"),
            date,
            QStringLiteral("900123"),
            QStringLiteral("1"),
            QStringLiteral("Brindes"),
            amount,
            QStringLiteral("DB"),
            nrConta,
            nrLanc};
}

TDelta insertDelta(const classlib::TFieldDefs& fields, const QVector<TRow>& rows)
{
    QVector<TDeltaRow> out;
    for (const TRow& r : rows) {
        out.append(TDeltaRow{TDeltaRow::Op::Insert, {}, r});
    }
    return TDelta(fields, out);
}
