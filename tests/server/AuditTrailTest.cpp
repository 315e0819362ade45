// The audit trail against what the client sent, and against a crash in the middle of a call.
#include "Audit.h"
#include "Database.h"
#include "Layouts.h"
#include "NetConnection.h"
#include "StoreFixture.h"
#include "TestServer.h"
#include "Values.h"
#include "WireValue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;

namespace {

// Drives a test server over the network and compares the AUDITORIA rows it wrote with what the
// client sent. The fixture starts the server, adds the user and keeps settings for a second
// connection to the same database, so the trail is read from storage and not through a call. The
// scripted session notes the last audit number, makes its calls, then walks the client's call log
// and the new rows side by side. The kill test writes a large change set to a raw socket, kills
// the server and compares stored rows with audited ones. The clock test uses neither server nor
// fixture.
struct AuditRow {
    QString user;
    QString address;
    QString method;
    QString table;
    QString key;
    QString operation;
    QJsonObject after;
};

class AuditTrail : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so each one gets its own server. The user
    // added here is the one that client() and the raw socket of the kill test sign in with.
    void SetUp() override
    {
        server.start();
        server.addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("01"));
        settings.database = server.databasePath();
    }

    std::unique_ptr<rpc::TNetConnection> client()
    {
        auto c = std::make_unique<rpc::TNetConnection>();
        c->ServerName = QStringLiteral("FSC41500.rdmLalurA");
        c->Port = server.port();
        c->User = QStringLiteral("ana");
        c->Password = QStringLiteral("senha-da-ana");
        // The session test walks callLog() to know what was sent, so without this flag it would
        // have nothing to compare the trail with.
        c->LogCalls = true;
        return c;
    }

    // Returns the rows numbered strictly above `from`, in the order of their numbers; the session
    // test matches rows by position and depends on that order. A DSVALORNOVO that is empty or null
    // parses to an empty object, so `after` then simply has no fields.
    QList<AuditRow> auditAfter(qint64 from)
    {
        server::Database db(settings);
        QList<AuditRow> out;
        server::Statement& q =
            db.run(QStringLiteral("SELECT NMUSUARIO, DSENDERECO, NMMETODO, NMTABELA, DSCHAVE, DSOPERACAO, "
                                  "DSVALORNOVO FROM AUDITORIA WHERE NRSEQAUDITORIA > ? ORDER BY NRSEQAUDITORIA"),
                   {double(from)});
        while (q.next()) {
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(),
                        QJsonDocument::fromJson(q.value(6).toString().toUtf8()).object()});
        }
        q.finish();
        return out;
    }

    // MAX over an empty table is NULL, which converts to 0, so auditAfter() then starts from the
    // first positive number.
    qint64 lastAudit()
    {
        server::Database db(settings);
        return db.scalar(QStringLiteral("SELECT MAX(NRSEQAUDITORIA) FROM AUDITORIA")).toLongLong();
    }

    testsupport::TestServer server;
    server::DatabaseSettings settings;
};

// Gives the table name and key field by which the walk checks a change-set call. A null result
// means the method takes no change set, and the walk then judges the call by its name.
const server::TableLayout* layoutOf(const QString& method)
{
    if (method == QLatin1String("setLancamento")) {
        return &server::layouts::adjustments();
    }
    if (method == QLatin1String("setContasLancParteA")) {
        return &server::layouts::accountLines();
    }
    if (method == QLatin1String("setLancConta")) {
        return &server::layouts::linkedEntries();
    }
    return nullptr;
}

// The operation as the trail stores it in DSOPERACAO. The return after the switch is reached only
// by a value outside the three cases, and its empty text matches none of the three words.
QString opName(TDeltaRow::Op op)
{
    switch (op) {
    case TDeltaRow::Op::Insert:
        return QStringLiteral("inclusão");
    case TDeltaRow::Op::Update:
        return QStringLiteral("alteração");
    case TDeltaRow::Op::Delete:
        return QStringLiteral("exclusão");
    }
    return {};
}

} // namespace

TEST_F(AuditTrail, RowsOfAScriptedSessionAreTheWritesOfItsCallLog)
{
    // Taken before the client's first call, so rows written while the fixture was set up stay out
    // of the comparison.
    const qint64 from = lastAudit();
    auto c = client();
    const auto& adjustments = server::layouts::lancParteA();
    const double nr = c->call(QStringLiteral("getProximoCodigo"), {}).toDouble();
    // Relationship '3' matters here: the counts of Part B movements and balances at the end of the
    // test rest on it.
    const TRow adjustment = adjustmentRow(nr, QStringLiteral("3"), 120.0, QStringLiteral("2.1.1.02.0003"));
    c->call(QStringLiteral("setLancamento"), {QVariant::fromValue(insertDelta(adjustments, {adjustment}))});
    c->call(QStringLiteral("AtualizaParteB"), {QStringLiteral("01"), nr});
    const double line = c->call(QStringLiteral("getProximoCodigoConta"), {}).toDouble();
    const TRow lineValues = lineRow(nr, line, -120.0);
    c->call(QStringLiteral("setContasLancParteA"),
            {QVariant::fromValue(insertDelta(server::layouts::contasLancParteA(), {lineValues}))});
    const double entry = c->call(QStringLiteral("getProximoCodigoLanc"), {}).toDouble();
    const TRow entryValues = entryRow(line, entry, 120.0);
    c->call(QStringLiteral("setLancConta"),
            {QVariant::fromValue(insertDelta(server::layouts::lancCont(), {entryValues}))});
    // A second entry stays linked until the adjustment goes, and a second line with its entry
    // is deleted as a line: both deletes take what hangs on them along.
    TRow keptEntry = entryRow(line, c->call(QStringLiteral("getProximoCodigoLanc"), {}).toDouble(), 30.0);
    keptEntry[3] = QStringLiteral("900124");
    const double line2 = c->call(QStringLiteral("getProximoCodigoConta"), {}).toDouble();
    const TRow line2Values = lineRow(nr, line2, -10.0);
    c->call(QStringLiteral("setContasLancParteA"),
            {QVariant::fromValue(insertDelta(server::layouts::contasLancParteA(), {line2Values}))});
    TRow line2Entry = entryRow(line2, c->call(QStringLiteral("getProximoCodigoLanc"), {}).toDouble(), 10.0);
    line2Entry[3] = QStringLiteral("900125");
    // Two inserts in one change set: the walk expects two rows of this table for the single call,
    // in the order of the change set.
    c->call(QStringLiteral("setLancConta"),
            {QVariant::fromValue(insertDelta(server::layouts::lancCont(), {keptEntry, line2Entry}))});
    // Only the line is in the change set. Its entry, line2Entry, is not mentioned, so the trail
    // can name it only if the server records what the delete took along.
    c->call(QStringLiteral("setContasLancParteA"),
            {QVariant::fromValue(
                TDelta(server::layouts::contasLancParteA(), {TDeltaRow{TDeltaRow::Op::Delete, line2Values, {}}}))});
    // The update carries both the old and the new row. Field 7 goes from 120 to 150, and the walk
    // compares the trail with the new values.
    TRow changed = adjustment;
    changed[7] = 150.0;
    c->call(QStringLiteral("setLancamento"),
            {QVariant::fromValue(TDelta(adjustments, {TDeltaRow{TDeltaRow::Op::Update, adjustment, changed}}))});
    c->call(QStringLiteral("AtualizaParteB"), {QStringLiteral("01"), nr});
    c->call(QStringLiteral("GetLancParteA"),
            {QStringLiteral("01"), QDate(2000, 1, 1), QDate(2100, 1, 1), QStringLiteral("I")});
    c->call(QStringLiteral("setLancConta"),
            {QVariant::fromValue(
                TDelta(server::layouts::lancCont(), {TDeltaRow{TDeltaRow::Op::Delete, entryValues, {}}}))});
    // The old values sent are the changed row, which is what the table holds by now, and not the
    // row first inserted.
    c->call(QStringLiteral("setLancamento"),
            {QVariant::fromValue(TDelta(adjustments, {TDeltaRow{TDeltaRow::Op::Delete, changed, {}}}))});

    const QList<AuditRow> audit = auditAfter(from);
    for (const AuditRow& a : audit) {
        EXPECT_EQ(a.user, QStringLiteral("ana"));
        EXPECT_TRUE(a.address.endsWith(QStringLiteral("127.0.0.1"))) << a.address.toStdString();
    }
    // Walk the log: each change-set row is the next audit row of its table for that call;
    // each draw one sequence row; each Part B call at least one row; a read none.
    qsizetype at = 0;
    for (const rpc::CallLogEntry& call : c->callLog()) {
        SCOPED_TRACE(call.method.toStdString());
        QList<AuditRow> mine;
        // The rows read here carry a method name but no call number, so a run of one method is
        // taken as one call. Draws stop after one row, which keeps two draws in succession apart.
        // Other methods must not be called twice in succession in the script, or the first call
        // would claim the rows of both.
        while (at < audit.size() && audit.at(at).method == call.method
               && (mine.isEmpty() || !call.method.startsWith(QLatin1String("getProximo")))) {
            mine << audit.at(at++);
        }
        if (const server::TableLayout* layout = layoutOf(call.method)) {
            const TDelta delta = call.args.at(0).value<TDelta>();
            QList<AuditRow> own;
            // A call may also write to other tables, such as the movement and balance of a Part B
            // account or the rows a delete takes along. Only rows of the method's own table are
            // matched one to one with the change set.
            for (const AuditRow& a : mine) {
                if (a.table == layout->table) {
                    own << a;
                }
            }
            // Must be fatal, because the loop below uses the change set's index on `own`.
            ASSERT_EQ(own.size(), delta.rows().size());
            for (int i = 0; i < delta.rows().size(); ++i) {
                const TDeltaRow& row = delta.rows().at(i);
                // A delete has only old values, so its key has to come from there; its fields are
                // not compared further down.
                const TRow& values = row.op == TDeltaRow::Op::Delete ? row.oldValues : row.newValues;
                const int keyField = delta.fieldIndex(layout->key);
                EXPECT_EQ(own.at(i).key, server::values::numberText(values.at(keyField).toDouble()));
                EXPECT_EQ(own.at(i).operation, opName(row.op));
                for (int f = 0; row.op != TDeltaRow::Op::Delete && f < delta.fields().size(); ++f) {
                    // A field missing from the stored object gives an undefined value, for which
                    // isNull() is false. A null cell therefore has to be in the trail as an
                    // explicit null, not just left out.
                    const QJsonValue stored = own.at(i).after.value(delta.fields().at(f).name);
                    const QVariant sent = values.at(f);
                    if (sent.isNull() || !sent.isValid()) {
                        EXPECT_TRUE(stored.isNull()) << delta.fields().at(f).name.toStdString();
                    } else if (stored.isDouble()) {
                        EXPECT_DOUBLE_EQ(stored.toDouble(), sent.toDouble()) << delta.fields().at(f).name.toStdString();
                    } else {
                        EXPECT_EQ(stored.toString(), sent.toString()) << delta.fields().at(f).name.toStdString();
                    }
                }
            }
        } else if (call.method.startsWith(QLatin1String("getProximo"))) {
            ASSERT_EQ(mine.size(), 1);
            EXPECT_EQ(mine.first().table, QStringLiteral("SEQUENCIA"));
        } else if (call.method.contains(QLatin1String("ParteB"))) {
            EXPECT_FALSE(mine.isEmpty());
        } else {
            EXPECT_TRUE(mine.isEmpty());
        }
    }
    // A row whose method does not fit the next call stops the cursor for good, so rows out of
    // order are noticed here as well as rows too many.
    EXPECT_EQ(at, audit.size()) << "audit rows no call of the log explains";
    // Saving an adjustment of relationship 3 moves its Part B account in the same call.
    int movements = 0;
    int balances = 0;
    for (const AuditRow& a : audit) {
        // Each comparison adds 0 or 1. The three setLancamento calls insert, change and delete the
        // adjustment, hence 3 of each below.
        movements += a.method == QLatin1String("setLancamento") && a.table == QLatin1String("MOVPARTEB");
        balances += a.method == QLatin1String("setLancamento") && a.table == QLatin1String("SALDOPARTEB");
    }
    EXPECT_EQ(movements, 3) << "insert, change and delete of the movement";
    EXPECT_EQ(balances, 3) << "the account's balance after each";
    // What a delete took along is in the trail under the call that deleted it.
    QStringList cascaded;
    for (const AuditRow& a : audit) {
        // Deletes by setLancConta are left out because they were asked for directly. Rows the
        // other two methods deleted directly are in the list too, which does not matter, as the
        // checks only look for particular members.
        if (a.operation == opName(TDeltaRow::Op::Delete) && a.method != QLatin1String("setLancConta")) {
            cascaded << a.method + QLatin1Char(' ') + a.table + QLatin1Char(' ') + a.key;
        }
    }
    const auto number = [](double v) { return server::values::numberText(v); };
    EXPECT_TRUE(
        cascaded.contains(QStringLiteral("setContasLancParteA LANCCONTLALUR ") + number(line2Entry.at(9).toDouble())))
        << cascaded.join(u'|').toStdString();
    EXPECT_TRUE(cascaded.contains(QStringLiteral("setLancamento LANCCONTLALUR ") + number(keptEntry.at(9).toDouble())))
        << cascaded.join(u'|').toStdString();
    // By the time the adjustment is deleted, the second line and the first entry are already gone,
    // so `line` and keptEntry are what is left to be taken along.
    EXPECT_TRUE(cascaded.contains(QStringLiteral("setLancamento CONTASLANCPARTEA ") + number(line)))
        << cascaded.join(u'|').toStdString();
}

// Uses a raw socket because TNetConnection's call() hands back the result, while this test has to
// act before the answer arrives.
TEST_F(AuditTrail, AKillInTheMiddleOfAChangeSetLeavesNeitherRowsNorAudit)
{
    constexpr int kRows = 4000;
    // The entries are numbered 50000 to 53999, and the count after the restart takes everything
    // from 50000 up.
    constexpr double kFirst = 50000;
    QVector<TRow> rows;
    for (int i = 0; i < kRows; ++i) {
        rows << entryRow(3, kFirst + i, 1.0);
    }
    // The request is put together by hand: the writer appends the change set to `line`, then the
    // brackets are closed and a newline ends the message.
    QByteArray line("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"setLancConta\",\"params\":[");
    rpc::JsonWriter w(line);
    rpc::wire::write(w, QVariant::fromValue(insertDelta(server::layouts::lancCont(), rows)));
    line += "]}\n";
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    raw.write(
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"rpc.open\",\"params\":[\"FSC41500.rdmLalurA\",\"ana\",\"senha-da-ana\"]}\n");
    ASSERT_TRUE(raw.waitForReadyRead(10000));
    // The session has to be open before the change set is sent, or the server would have no
    // signed-in user to run it for.
    ASSERT_TRUE(raw.readLine().contains("\"result\":true"));
    raw.write(line);
    raw.waitForBytesWritten(10000);
    // Meant to let the kill fall inside the call, but the checks do not depend on it: they accept
    // all rows or none, and the line printed at the end tells which it was.
    QThread::msleep(30);
    server.kill();
    server.restart();

    server::Database db(settings);
    const int stored =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR WHERE NRSEQLANCLALURA >= ?"), {kFirst}).toInt();
    const int audited =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM AUDITORIA WHERE NMMETODO = 'setLancConta'")).toInt();
    EXPECT_TRUE(stored == 0 || stored == kRows) << stored;
    // One audit row for each stored row, and none if nothing was stored. Counting by method alone
    // is enough, since this test makes no other setLancConta call.
    EXPECT_EQ(audited, stored);
    std::printf("[audit-kill] rows after the kill: %d of %d\n", stored, kRows);
}

// The trail's time is the local time as QDateTime writes it, to the millisecond.
TEST(AuditClock, WritesTheLocalTimeAsQDateTimeDoes)
{
    for (int i = 0; i < 3; ++i) {
        const QDateTime before = QDateTime::currentDateTime();
        const QString when = server::Audit::now();
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime read = QDateTime::fromString(when, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        ASSERT_TRUE(read.isValid()) << when.toStdString();
        // The format has 23 characters: 10 for the date, the T, 8 for the time and 4 for the point
        // and milliseconds. A shorter fraction would change the length.
        EXPECT_EQ(when.size(), 23);
        EXPECT_LE(before.toMSecsSinceEpoch(), read.toMSecsSinceEpoch()) << when.toStdString();
        EXPECT_LE(read.toMSecsSinceEpoch(), after.toMSecsSinceEpoch()) << when.toStdString();
        // Puts the three rounds on different milliseconds, so the fraction is tried with more than
        // one value.
        QThread::msleep(7);
    }
}
