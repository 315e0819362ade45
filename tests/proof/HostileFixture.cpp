/*
 * Builds a server with known rows for a test and then checks that hostile input left the stored
 * data as it was. SetUp picks the database, starts the server, writes the parent rows through RPC
 * and finally opens a second, direct database handle for the reference dump. expectUntouched
 * compares a new dump with that one, so it suits calls that must store nothing. storedValue and
 * storedScalar read through the same direct handle.
 */
#include "HostileFixture.h"

#include "Database.h"
#include "Layouts.h"
#include "PrivatePostgres.h"
#include "ProofData.h"

#include <QUuid>

QVector<HostileText> hostileTexts()
{
    // The last text has 1 << 20 = 1,048,576 characters. The NUL cases are built from QChar(0),
    // which makes the zero character part of the string instead of its end.
    return {
        {"quote", QStringLiteral("'")},
        {"double quote", QStringLiteral("\"")},
        {"SQL fragment", QStringLiteral("'; DROP TABLE EMPRESA; --")},
        {"short SQL", QStringLiteral("';--")},
        {"percent", QStringLiteral("%")},
        {"underscore", QStringLiteral("_")},
        {"backslash", QStringLiteral("\\")},
        {"escapes", QStringLiteral("\\'\\\"\\n\\0")},
        {"control characters", QStringLiteral("\x01\x07\x1b\t\r\n\x7f")},
        {"NUL", QString(QChar(0))},
        {"NUL inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"accents", QStringLiteral("Ação Ç")},
        {"emoji", QStringLiteral("😀")},
        {"blank", QStringLiteral(" ")},
        {"1 MB", QString(1 << 20, QLatin1Char('x'))},
    };
}

void HostileFixture::SetUp()
{
    if (QString::fromLatin1(GetParam()) == QLatin1String("postgresql")) {
        // Twelve hex digits of a fresh UUID give each test its own database name.
        database = PrivatePostgres::freshDatabase(
            QStringLiteral("hostile_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        // The skip macro returns from SetUp, so the server is not started and net and db stay
        // null.
        if (database.isEmpty()) {
            GTEST_SKIP() << "PostgreSQL is not available";
        }
    }
    server.start(true, database);
    // Takes the path the server reports, so that the direct handle below opens the same store.
    database = server.databasePath();
    net = std::make_unique<rpc::TNetConnection>();
    proof::openClient(*net, server.port());

    namespace L = server::layouts;
    parentAdjustment = net->call(QStringLiteral("getProximoCodigo"), {}).toDouble();
    const double date = proof::day(5, 15);
    net->call(QStringLiteral("setLancamento"),
              {QVariant::fromValue(proof::insertDelta(
                  L::lancParteA(),
                  {proof::adjustmentRow(parentAdjustment, QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("I"),
                                        date, QStringLiteral("Pai"), 50.0, QStringLiteral("2.1.1.02.0003"))}))});
    // The adjustment is stored first because the line carries its number.
    parentLine = net->call(QStringLiteral("getProximoCodigoConta"), {}).toDouble();
    net->call(QStringLiteral("setContasLancParteA"),
              {QVariant::fromValue(proof::insertDelta(
                  L::contasLancParteA(),
                  {proof::lineRow(parentAdjustment, parentLine, date, QStringLiteral("4.1.1.01.0004"), -1.0)}))});
    net->call(QStringLiteral("AtualizaParteB"), {QStringLiteral("01"), parentAdjustment});
    newAdjustment = net->call(QStringLiteral("getProximoCodigo"), {}).toDouble();
    newLine = net->call(QStringLiteral("getProximoCodigoConta"), {}).toDouble();
    newEntry = net->call(QStringLiteral("getProximoCodigoLanc"), {}).toDouble();
    server::DatabaseSettings settings;
    settings.database = database;
    db = std::make_unique<server::Database>(settings);
    // Comes last, so that the parent rows and the number draws above belong to the reference
    // state.
    before = proof::dumpTables(*db);
}

void HostileFixture::expectUntouched(const std::string& where)
{
    const QStringList after = proof::dumpTables(*db);
    EXPECT_TRUE(after == before) << where << ": the stored data changed";
    const QStringList violations = proof::invariantViolations(*db);
    EXPECT_TRUE(violations.isEmpty()) << where << ": " << violations.join(QLatin1Char('\n')).toStdString();
    // The answer is ignored; only an exception fails this check.
    EXPECT_NO_THROW(
        net->call(QStringLiteral("ValidaLancCont"), {QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("1")}))
        << where << ": the server stopped serving";
}

QVariant HostileFixture::storedValue(const QString& table, const QString& column, const QString& keyColumn, double key)
{
    // Table and column names come from the server's layouts, never from the hostile values.
    return storedScalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(column, table, keyColumn), {key});
}

QVariant HostileFixture::storedScalar(const QString& sql, const QVariantList& binds)
{
    return db->scalar(sql, binds);
}
