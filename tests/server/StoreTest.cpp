// The server's methods on each database driver, called directly on the service.
#include "StoreFixture.h"

#include "Database.h"
#include "InvariantChecker.h"
#include "Layouts.h"
#include "RpcError.h"
#include "Values.h"

#include <QDate>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <thread>

using classlib::TDataPacket;
using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;
using server::values::daysOf;

namespace {

// The service takes dates as a count of days in a double, with the time of day in the fraction:
// day(6, 30) + 0.75 is 18:00 on 30 June.
double day(int month, int d)
{
    return daysOf(QDate(QDate::currentDate().year(), month, d));
}

int count(server::Database& db, const QString& sql, const QVariantList& binds = {})
{
    return db.scalar(sql, binds).toInt();
}

TDataPacket packetAt(const QVariantList& result, int i)
{
    return result.at(i).value<TDataPacket>();
}

} // namespace

TEST_P(StoreFixture, HostLookupQueriesRunUnchangedOnTheSchema)
{
    // Two parameters drive the lookup: one code to match, or 'T' in the second to list all
    // companies. The statement text goes to both drivers as it stands, line breaks included.
    const QString empresa =
        QStringLiteral("SELECT CDEMPRESA, NMEMPRESA\n  FROM EMPRESA\n WHERE ((CDEMPRESA = :P_CDEMPRESA) "
                       "OR ('T' = :P_TCDEMPRESA))\n ORDER BY 1");
    // The same pattern within one company. IDTIPOCOME is selected twice, the second time under the
    // alias IDLANCCOME, and the fixed filter on IDTIPOCONT also applies when 'T' asks for all
    // accounts.
    const QString contas =
        QStringLiteral("SELECT CDCONTCTBL, NMCONTCTBL,\n       CDNVCONTCTBL, IDTIPOCONT,\n"
                       "       IDCONTCCUS,   IDTIPOCOME, IDTIPOCOME IDLANCCOME\nFROM CONTCTBL\nWHERE\n"
                       "     (CDEMPRESA = :P_CDEMPRESA) AND\n"
                       "     (CDCONTCTBL = :P_CDCONTCTBL OR :P_TCDCONTCTBL = 'T') AND\n"
                       "     (IDTIPOCONT = 'A')\nORDER BY CDCONTCTBL,\n         CDNVCONTCTBL\n \n \n ");
    // Each case binds two parameters by name and gives the row count and the first code expected.
    // Account "1.1" finds nothing although longer codes begin with it, because the code is
    // compared for equality.
    struct Case {
        const QString* sql;
        const char* p1;
        QString v1;
        const char* p2;
        QString v2;
        int rows;
        QString firstCode;
    } cases[] = {
        {&empresa, ":P_CDEMPRESA", QStringLiteral("02"), ":P_TCDEMPRESA", QString(""), 1, QStringLiteral("02")},
        {&empresa, ":P_CDEMPRESA", QString(""), ":P_TCDEMPRESA", QStringLiteral("T"), 2, QStringLiteral("01")},
        {&empresa, ":P_CDEMPRESA", QStringLiteral("99"), ":P_TCDEMPRESA", QString(""), 0, {}},
        {&contas, ":P_CDCONTCTBL", QStringLiteral("4.1.1.01.0004"), ":P_TCDCONTCTBL", QString(""), 1,
         QStringLiteral("4.1.1.01.0004")},
        {&contas, ":P_CDCONTCTBL", QStringLiteral("1.1"), ":P_TCDCONTCTBL", QString(""), 0, {}},
        {&contas, ":P_CDCONTCTBL", QString(""), ":P_TCDCONTCTBL", QStringLiteral("T"), 44,
         QStringLiteral("1.1.1.01.0001")},
    };
    for (const Case& c : cases) {
        // Uses the raw handle so that the named placeholders go through QSqlQuery just as they are
        // written in the statement.
        QSqlQuery q(db->handle());
        ASSERT_TRUE(q.prepare(*c.sql));
        q.bindValue(QString::fromLatin1(c.p1), c.v1);
        q.bindValue(QString::fromLatin1(c.p2), c.v2);
        // The sql pointer tells the two statements apart. In the contas cases :P_CDEMPRESA is in
        // neither p1 nor p2, so it has to be bound here.
        if (c.sql == &contas) {
            q.bindValue(QStringLiteral(":P_CDEMPRESA"), QStringLiteral("01")); // each company has its own chart
        }
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // Rows are counted by stepping through them, since QSqlQuery::size() gives -1 on SQLite.
        int rows = 0;
        QString first;
        while (q.next()) {
            if (rows++ == 0) {
                first = q.value(0).toString();
            }
        }
        EXPECT_EQ(rows, c.rows) << c.v1.toStdString();
        // With no rows, first keeps its initial value and equals the {} of the case.
        EXPECT_EQ(first, c.firstCode);
    }
}

TEST_P(StoreFixture, LoadReturnsThePeriodInIndexOrderWithTheTaxTable)
{
    const QVariantList r = service->GetLancParteA(QStringLiteral("01"), day(1, 1), day(12, 31), QStringLiteral("I"));
    const TDataPacket adj = packetAt(r, 0);
    const TDataPacket table = packetAt(r, 1);
    EXPECT_EQ(adj.fields(), server::layouts::lancParteA());
    EXPECT_EQ(table.fields(), server::layouts::tabelas());
    ASSERT_EQ(adj.rows().size(), 8);
    // Compares neighbouring rows: the date in element 1 must not fall, and on equal dates the text
    // in element 2 must not fall either. Two rows equal in both are allowed.
    for (int i = 1; i < adj.rows().size(); ++i) {
        const auto& a = adj.rows().at(i - 1);
        const auto& b = adj.rows().at(i);
        EXPECT_TRUE(a.at(1).toDouble() < b.at(1).toDouble()
                    || (a.at(1).toDouble() == b.at(1).toDouble() && a.at(2).toString() <= b.at(2).toString()));
        EXPECT_EQ(b.at(9).toString(), QStringLiteral("I"));
    }
    ASSERT_EQ(table.rows().size(), 30);
    // Element 6 numbers the rows of the table, here from 1 to 30.
    EXPECT_EQ(table.rows().first().at(6).toDouble(), 1.0);
    EXPECT_EQ(table.rows().last().at(6).toDouble(), 30.0);

    // In the time of day case the start, 30 June + 0.75, is greater than the end, 30 June + 0.1.
    // It finds its 3 rows only if both are cut to whole days before they are compared; otherwise
    // it would be refused like the last case.
    struct Case {
        const char* name;
        QString company;
        double start, end;
        QString tax;
        int rows; // -1: an error text in element 0
    } cases[] = {
        {"bounds included", QStringLiteral("01"), day(3, 31), day(6, 30), QStringLiteral("I"), 5},
        {"one day", QStringLiteral("01"), day(6, 30), day(6, 30), QStringLiteral("C"), 3},
        {"time of day ignored", QStringLiteral("01"), day(6, 30) + 0.75, day(6, 30) + 0.1, QStringLiteral("C"), 3},
        {"unknown company", QStringLiteral("77"), day(1, 1), day(12, 31), QStringLiteral("I"), 0},
        {"bad tax", QStringLiteral("01"), day(1, 1), day(12, 31), QStringLiteral("X"), -1},
        {"start after end", QStringLiteral("01"), day(2, 1), day(1, 31), QStringLiteral("I"), -1},
    };
    for (const Case& c : cases) {
        const QVariantList got = service->GetLancParteA(c.company, c.start, c.end, c.tax);
        // A refusal also returns two elements: the text in the first and an invalid QVariant in
        // the second. Callers can therefore rely on the size but not on the type.
        ASSERT_EQ(got.size(), 2) << c.name;
        if (c.rows < 0) {
            EXPECT_FALSE(got.at(0).toString().isEmpty()) << c.name;
            EXPECT_FALSE(got.at(1).isValid()) << c.name;
        } else {
            EXPECT_EQ(packetAt(got, 0).rows().size(), c.rows) << c.name;
        }
    }
}

TEST_P(StoreFixture, DetailLoadGivesLinesAndTheirEntriesSummingToTheLine)
{
    const QVariantList r = service->getContasLancParteA(6); // demo: relationship 3 with two accounts
    const TDataPacket lines = packetAt(r, 0);
    const TDataPacket entries = packetAt(r, 1);
    EXPECT_EQ(lines.fields(), server::layouts::contasLancParteA());
    EXPECT_EQ(entries.fields(), server::layouts::lancCont());
    ASSERT_EQ(lines.rows().size(), 2);
    // Element 8 holds the line's number in both packets and ties entries to their line. Entries
    // marked DB count as negative and the others as positive, so DB entries of 10 and 20 belong to
    // a line of -30.
    for (const TRow& line : lines.rows()) {
        double sum = 0;
        for (const TRow& e : entries.rows()) {
            if (e.at(8).toDouble() == line.at(8).toDouble()) {
                sum += e.at(7).toString() == QLatin1String("DB") ? -e.at(6).toDouble() : e.at(6).toDouble();
            }
        }
        // The tolerance is half a cent, because sums of decimal amounts in doubles are not exact.
        EXPECT_NEAR(sum, line.at(5).toDouble(), 0.005);
    }
    // An adjustment number that does not exist is no error: both packets come back empty.
    const QVariantList none = service->getContasLancParteA(999999);
    EXPECT_TRUE(packetAt(none, 0).isEmpty());
    EXPECT_TRUE(packetAt(none, 1).isEmpty());
}

TEST_P(StoreFixture, ConflictingOrInvalidDeltaWritesNothing)
{
    // nr is stored with amount 100 and must keep it through all the refused cases. fresh is drawn
    // but never successfully stored, so a row under that number means that part of a refused delta
    // was written.
    const double nr = service->getProximoCodigo();
    ASSERT_TRUE(service->setLancamento(insertDelta(server::layouts::lancParteA(), {adjustmentRow(nr, "4", 100.0)})));
    const TRow stored = adjustmentRow(nr, "4", 100.0);
    TRow stale = stored;
    // The stored amount is 100, so an original of 90 no longer matches the row.
    stale[7] = 90.0; // someone else's older read
    TRow changed = stored;
    changed[7] = 150.0;
    const double fresh = service->getProximoCodigo();
    // The text in element 6 is 201 characters long, and the refusal must name the field,
    // DSHISTLANC.
    const TRow tooLong = [&] {
        TRow r = adjustmentRow(fresh, "4", 1.0);
        r[6] = QString(201, QLatin1Char('x'));
        return r;
    }();
    // A word where the amount in element 7 should be a number; the refusal names VRLANCAMENT.
    const TRow wrongKind = [&] {
        TRow r = adjustmentRow(fresh, "4", 1.0);
        r[7] = QStringLiteral("cem");
        return r;
    }();
    // Appends one more field to the normal layout. The row sent with it needs one more value as
    // well, which is why that case adds "x" to its row.
    auto fieldsWith = [](const char* name, classlib::TFieldType type) {
        auto f = server::layouts::lancParteA();
        f.append({QString::fromLatin1(name), type, 10});
        return f;
    };
    // The first case matters most: its insert of fresh is valid and comes before the update that
    // fails. The insert must be undone too, since a delta is accepted or refused as a whole.
    struct Case {
        const char* name;
        TDelta delta;
        const char* text; // part of the refusal
    } cases[] = {
        {"stale original",
         TDelta(server::layouts::lancParteA(), {TDeltaRow{TDeltaRow::Op::Insert, {}, adjustmentRow(fresh, "4", 5.0)},
                                                TDeltaRow{TDeltaRow::Op::Update, stale, changed}}),
         "alterado ou excluído por outro usuário"},
        {"delete of a row changed by someone else",
         TDelta(server::layouts::lancParteA(), {TDeltaRow{TDeltaRow::Op::Delete, stale, {}}}),
         "alterado ou excluído por outro usuário"},
        {"update of a row deleted by someone else",
         TDelta(server::layouts::lancParteA(),
                {TDeltaRow{TDeltaRow::Op::Update, adjustmentRow(424242, "4", 1.0), adjustmentRow(424242, "4", 2.0)}}),
         "alterado ou excluído por outro usuário"},
        {"insert of an existing key", insertDelta(server::layouts::lancParteA(), {changed}), "já está cadastrado"},
        {"oversized text", insertDelta(server::layouts::lancParteA(), {tooLong}), "DSHISTLANC"},
        {"wrong value kind", insertDelta(server::layouts::lancParteA(), {wrongKind}), "VRLANCAMENT"},
        {"unknown field",
         TDelta(fieldsWith("XPTO", classlib::TFieldType::String),
                {TDeltaRow{TDeltaRow::Op::Insert, {}, adjustmentRow(fresh, "4", 1.0) << QStringLiteral("x")}}),
         "XPTO"},
        {"line of a missing adjustment",
         insertDelta(server::layouts::contasLancParteA(), {lineRow(777777, 777777, -1.0)}), "não está cadastrado"},
    };
    for (const Case& c : cases) {
        // The case with a missing adjustment carries lines, not adjustments, and belongs to
        // another service method. The delta's own field list tells which one to call.
        const bool isLine = c.delta.fields() == server::layouts::contasLancParteA();
        try {
            isLine ? service->setContasLancParteA(c.delta) : service->setLancamento(c.delta);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const rpc::RpcError& e) {
            EXPECT_EQ(e.code(), rpc::ServerRefusal) << c.name;
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.text))) << c.name << ": " << e.what();
        }
        // Checked after each case and not once at the end, so a failure names the delta that wrote
        // something.
        EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {fresh}), 0)
            << c.name;
        EXPECT_EQ(
            db->scalar(QStringLiteral("SELECT VRLANCAMENT FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {nr}).toDouble(),
            100.0)
            << c.name;
    }
    // The up-to-date original is accepted.
    EXPECT_TRUE(service->setLancamento(
        TDelta(server::layouts::lancParteA(), {TDeltaRow{TDeltaRow::Op::Update, stored, changed}})));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT VRLANCAMENT FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {nr}).toDouble(),
              150.0);
}

TEST_P(StoreFixture, DeletesLeaveNoOrphans)
{
    // Builds one full chain: adjustment a with relationship 3, its part B movement, line l of -30,
    // and entries of 10 and 20 under that line. Parents go in first, because a line whose
    // adjustment is missing is refused.
    const double a = service->getProximoCodigo();
    const double l = service->getProximoCodigoConta();
    const double e1 = service->getProximoCodigoLanc();
    const double e2 = service->getProximoCodigoLanc();
    service->setLancamento(insertDelta(server::layouts::lancParteA(), {adjustmentRow(a, "3", 30.0, "4.1.1.01.0004")}));
    service->AtualizaParteB(QStringLiteral("01"), a);
    service->setContasLancParteA(insertDelta(server::layouts::contasLancParteA(), {lineRow(a, l, -30.0)}));
    service->setLancConta(insertDelta(server::layouts::lancCont(), {entryRow(l, e1, 10.0), entryRow(l, e2, 20.0)}));
    EXPECT_THROW(service->setLancConta(insertDelta(server::layouts::lancCont(), {entryRow(888888, 999999, 1.0)})),
                 rpc::RpcError);

    // Removes the entries of line l but leaves the line, which is why the next insert under l is
    // still accepted.
    service->ExcluiLancamentosConta(l);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR WHERE NRSEQCONTLALURA = ?"), {l}), 0);
    // Puts an entry back, so that the deletion below has something to remove at the lowest level.
    // Without it the later count of 0 for l would prove nothing.
    service->setLancConta(
        insertDelta(server::layouts::lancCont(), {entryRow(l, service->getProximoCodigoLanc(), 30.0)}));

    // Deleting the adjustment through its change set takes its lines, entries and movement.
    service->setLancamento(
        TDelta(server::layouts::lancParteA(),
               {TDeltaRow{TDeltaRow::Op::Delete, adjustmentRow(a, "3", 30.0, "4.1.1.01.0004"), {}}}));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?"), {a}), 0);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR WHERE NRSEQCONTLALURA = ?"), {l}), 0);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM MOVPARTEB WHERE NRSEQLALURA = ?"), {a}), 0);
    // The message after << is evaluated only on failure, so the second check runs just to list the
    // problems found.
    EXPECT_TRUE(server::InvariantChecker::check(*db).isEmpty())
        << server::InvariantChecker::check(*db).join('\n').toStdString();

    // ExcluiLancLalur on a demo adjustment removes its lines and entries.
    service->ExcluiLancLalur(6);
    EXPECT_TRUE(packetAt(service->getContasLancParteA(6), 0).isEmpty());
    EXPECT_TRUE(server::InvariantChecker::check(*db).isEmpty());
}

TEST_P(StoreFixture, PartBBalanceIsAlwaysTheSumOfItsMovements)
{
    const QString acc = QStringLiteral("1.2.1.01.0002");
    const QString other = QStringLiteral("1.2.1.01.0003");
    // Returns the QVariant unconverted, because the test must tell a missing balance row, which
    // gives an invalid value, from a stored balance of zero.
    auto balance = [&](const QString& account, const QString& tax) {
        return db->scalar(QStringLiteral("SELECT VRSALDO FROM SALDOPARTEB WHERE CDEMPRESA = '01' AND CDCONTCTBLB = ? "
                                         "AND IDTRIBUTO = ?"),
                          {account, tax});
    };
    const double a = service->getProximoCodigo();
    const double e = service->getProximoCodigo();
    // Both adjustments use the same account, one of the default kind "A" and one of kind "E". A
    // adds and E subtracts, so the balance becomes 1000 - 300 = 700.
    service->setLancamento(insertDelta(server::layouts::lancParteA(),
                                       {adjustmentRow(a, "1", 1000.0, acc), adjustmentRow(e, "1", 300.0, acc, "E")}));
    service->AtualizaParteB(QStringLiteral("01"), a);
    service->AtualizaParteB(QStringLiteral("01"), e);
    EXPECT_DOUBLE_EQ(balance(acc, "I").toDouble(), 700.0);

    // The exclusion moves to another account: both balances follow.
    service->setLancamento(
        TDelta(server::layouts::lancParteA(), {TDeltaRow{TDeltaRow::Op::Update, adjustmentRow(e, "1", 300.0, acc, "E"),
                                                         adjustmentRow(e, "1", 300.0, other, "E")}}));
    // A named variable because the account is passed by reference; here it must come back
    // unchanged.
    QString former = acc;
    service->AtualizaSaldoParteB(QStringLiteral("01"), e, QStringLiteral("S"), former);
    EXPECT_EQ(former, acc);
    service->AtualizaParteB(QStringLiteral("01"), e);
    // acc loses the -300 and returns to 1000, while other now has that movement alone and stands
    // at -300.
    EXPECT_DOUBLE_EQ(balance(acc, "I").toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(balance(other, "I").toDouble(), -300.0);

    // Relationship 4 drops the movement; ApagaParteB keeps the one of an adjustment still
    // stored with relationship 1, whose deletion then empties the account.
    service->setLancamento(TDelta(
        server::layouts::lancParteA(),
        {TDeltaRow{TDeltaRow::Op::Update, adjustmentRow(a, "1", 1000.0, acc), adjustmentRow(a, "4", 1000.0, acc)}}));
    service->AtualizaParteB(QStringLiteral("01"), a);
    // With its last movement gone the account has no balance row at all, not a row of zero.
    EXPECT_FALSE(balance(acc, "I").isValid());
    service->ApagaParteB(QStringLiteral("01"), e);
    EXPECT_DOUBLE_EQ(balance(other, "I").toDouble(), -300.0);
    // No AtualizaParteB follows this time: deleting through the change set must remove the
    // movement and the balance by itself.
    service->setLancamento(TDelta(server::layouts::lancParteA(),
                                  {TDeltaRow{TDeltaRow::Op::Delete, adjustmentRow(e, "1", 300.0, other, "E"), {}}}));
    EXPECT_FALSE(balance(other, "I").isValid());
    // A failed request is reported by an exception here and not ignored: adjustment 1 is asked for
    // under company 02.
    EXPECT_THROW(service->AtualizaParteB(QStringLiteral("02"), 1), rpc::RpcError);
    EXPECT_TRUE(server::InvariantChecker::check(*db).isEmpty())
        << server::InvariantChecker::check(*db).join('\n').toStdString();
}

TEST_P(StoreFixture, ConcurrentNumberDrawsAreUniqueAndAboveStoredRows)
{
    // The highest entry number in the demo data. A sequence that started below it would give out
    // numbers already in use.
    const double stored = db->scalar(QStringLiteral("SELECT MAX(NRSEQLANCLALURA) FROM LANCCONTLALUR")).toDouble();
    QVector<QVector<double>> drawn(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it. Each thread opens its own
        // Database, since a Qt SQL connection may be used only from the thread that created it;
        // they compete in the database itself.
        threads.emplace_back([&, t] {
            server::Database own(settings);
            server::LalurService s(own);
            for (int i = 0; i < 40; ++i) {
                drawn[t].append(s.getProximoCodigoLanc());
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    QSet<double> all;
    for (const auto& list : drawn) {
        // Within one thread the numbers must rise strictly. Between threads no order is expected,
        // only that none is drawn twice.
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_GT(list.at(i), stored);
            if (i > 0) {
                EXPECT_GT(list.at(i), list.at(i - 1));
            }
            all.insert(list.at(i));
        }
    }
    // 8 threads with 40 draws each must leave 320 different numbers.
    EXPECT_EQ(all.size(), 8 * 40);
}

TEST_P(StoreFixture, StandardTableIsReplacedInRowOrder)
{
    QVector<TRow> rows;
    // The codes run backwards, 9.3, 9.2, 9.1, so a table sorted by code would differ from one kept
    // in the order of the rows. The fifth value is 150 characters long, to show what happens to
    // long text.
    for (int i = 0; i < 3; ++i) {
        rows.append({QStringLiteral("9.%1").arg(3 - i), QStringLiteral("Descrição %1 com acentuação").arg(i),
                     QStringLiteral("01/01/2020"), QVariant(), QString(150, QLatin1Char('f')), QStringLiteral("A")});
    }
    EXPECT_TRUE(service->setTabelas(TDataPacket(server::layouts::tabelaImportada(), rows), QStringLiteral("1")));
    const TDataPacket table =
        packetAt(service->GetLancParteA(QStringLiteral("01"), day(1, 1), day(1, 1), QStringLiteral("C")), 1);
    ASSERT_EQ(table.rows().size(), 3);
    EXPECT_EQ(table.rows().at(0).at(0).toString(), QStringLiteral("9.3"));
    // The third row gets number 3: the numbering follows the rows that were sent.
    EXPECT_EQ(table.rows().at(2).at(6).toDouble(), 3.0);
    // Text that is too long is cut here, from 150 to 70 characters, unlike the oversized text in
    // an adjustment, which is refused.
    EXPECT_EQ(table.rows().at(0).at(4).toString().size(), 70);
    EXPECT_EQ(packetAt(service->GetLancParteA(QStringLiteral("01"), day(1, 1), day(1, 1), QStringLiteral("I")), 1)
                  .rows()
                  .size(),
              30);

    // Two refusals, one for an unknown table type and one for a packet with the wrong layout. The
    // last check shows that the table for tax C still has its 3 rows after both.
    EXPECT_THROW(service->setTabelas(TDataPacket(server::layouts::tabelaImportada(), rows), QStringLiteral("2")),
                 rpc::RpcError);
    EXPECT_THROW(service->setTabelas(TDataPacket(server::layouts::lancParteA(), {}), QStringLiteral("0")),
                 rpc::RpcError);
    EXPECT_EQ(packetAt(service->GetLancParteA(QStringLiteral("01"), day(1, 1), day(1, 1), QStringLiteral("C")), 1)
                  .rows()
                  .size(),
              3);
}

TEST_P(StoreFixture, LedgerSearchesAndValidation)
{
    const QString brindes = QStringLiteral("4.1.1.01.0004");
    const TDataPacket year = service->getLancContAut(QStringLiteral("01"), brindes, day(1, 1), day(12, 31));
    // An ASSERT, because first() below needs at least one row; more than ten also gives the order
    // check something to compare.
    ASSERT_GT(year.rows().size(), 10);
    EXPECT_EQ(year.fields(), server::layouts::replicacao());
    for (int i = 1; i < year.rows().size(); ++i) {
        EXPECT_LE(year.rows().at(i - 1).at(2).toDouble(), year.rows().at(i).at(2).toDouble());
    }
    // The searches below take their keys from a row that was really found, so they do not depend
    // on particular numbers in the demo data.
    const TRow first = year.rows().first();
    const double date = first.at(2).toDouble();
    const TDataPacket sameDay = service->getLancContAut(QStringLiteral("01"), brindes, date, date);
    // The added half day must make no difference: the search has to find the same number of rows
    // as the one-day period does.
    const TDataPacket search = service->getPesqLancCont(QStringLiteral("01"), date + 0.5, brindes);
    EXPECT_EQ(search.fields(), server::layouts::pesquisaLancCont());
    EXPECT_EQ(search.rows().size(), sameDay.rows().size());
    // Element 1 of a search row and element 3 of a replication row hold the same value, so both
    // lists must begin with the same one.
    EXPECT_EQ(search.rows().first().at(1), first.at(3));
    EXPECT_TRUE(service->getPesqLancCont(QStringLiteral("02"), date, QStringLiteral("9.9")).isEmpty());

    // The check needs company and both values from the row to match. Each of the next two calls
    // changes one of them, the last value or the company, and must give false.
    EXPECT_TRUE(service->ValidaLancCont(QStringLiteral("01"), first.at(3).toString(), first.at(4).toString()));
    EXPECT_FALSE(service->ValidaLancCont(QStringLiteral("01"), first.at(3).toString(), QStringLiteral("9")));
    EXPECT_FALSE(service->ValidaLancCont(QStringLiteral("09"), first.at(3).toString(), first.at(4).toString()));
}

TEST_P(StoreFixture, InvariantCheckerReportsOrphansAndWrongBalances)
{
    // The demo data must start without problems, or the count at the end would include some that
    // the test did not cause.
    EXPECT_TRUE(server::InvariantChecker::check(*db).isEmpty());
    // Has no condition on the tax, so it puts the balances of both taxes off by 1 while their
    // movements stay as they were.
    db->run(QStringLiteral("UPDATE SALDOPARTEB SET VRSALDO = VRSALDO + 1 WHERE CDCONTCTBLB = ?"),
            {QStringLiteral("2.1.1.02.0003")});
    db->run(QStringLiteral("DELETE FROM SALDOPARTEB WHERE CDCONTCTBLB = ? AND IDTRIBUTO = 'C'"),
            {QStringLiteral("2.3.1.01.0003")});
    // Sets the sequence back to 1, below the entry numbers already stored.
    db->run(QStringLiteral("UPDATE SEQUENCIA SET NRULTIMO = 1 WHERE NMSEQUENCIA = 'NRSEQLANCLALURA'"));
    const QStringList problems = server::InvariantChecker::check(*db);
    // Two wrong balances (both taxes), one account without balance, one number above its sequence.
    EXPECT_EQ(problems.size(), 4) << problems.join('\n').toStdString();
}

// Runs each TEST_P of the fixture once per driver. The lambda turns the parameter into the end of
// the test name, such as Drivers/StoreFixture.DeletesLeaveNoOrphans/sqlite, so a name here may
// hold only letters, digits and underscores. SetUp compares the same text to choose the database.
INSTANTIATE_TEST_SUITE_P(Drivers, StoreFixture, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });
