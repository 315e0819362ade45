// Who may call what: every remote method against a server with users, on SQLite and PostgreSQL.
#include "Audit.h"
#include "Database.h"
#include "JsonWriter.h"
#include "Layouts.h"
#include "NetConnection.h"
#include "PrivatePostgres.h"
#include "RemoteMethods.h"
#include "RpcError.h"
#include "StoreFixture.h"
#include "TestServer.h"
#include "Values.h"
#include "WireValue.h"

#include "EcdFileGenerator.h"
#include <QDate>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <QSqlRecord>
#include <QTcpSocket>
#include <QUuid>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using classlib::TDataPacket;

namespace {

// Module the client names as its server, and the first parameter of rpc.open in the raw requests.
const QString kModule = QStringLiteral("FSC41500.rdmLalurA");
// Row number that takes the place of a real one, to learn how a method answers for a row that does
// not exist.
constexpr double kNotStored = 987654.0;

// Dates fall in the current year, so the calls move along with the calendar instead of naming a
// fixed year.
QDate day(int month, int d)
{
    return QDate(QDate::currentDate().year(), month, d);
}

// What a user without the company meets.
enum class Other { Refused, Hidden, Works };

// One remote method with a call that works for a granted user, and what the other users should
// meet. The arguments come from a function, so each attempt gets a freshly built list.
struct Method {
    const char* name;
    // True means that a read-only user is refused and that a granted call must leave audit rows.
    // The getProximoCodigo calls count as writes in spite of their names.
    bool writes;
    // Refused calls name company 01 in their arguments or in the row they send. Hidden calls carry
    // only a row number, so the company is known only from the stored row. Works calls name no
    // company that could be refused.
    Other other;
    int numberArg; // the row number a Hidden call names
    std::function<QVariantList()> args;
};

// Packs one new row as an insert delta, the form in which the set... methods receive their data.
QVariant delta(const classlib::TFieldDefs& fields, const classlib::TRow& row)
{
    return QVariant::fromValue(insertDelta(fields, {row}));
}

// The order matters: NamesEveryRemoteMethod compares these names, joined into one string, with the
// server's own list. A new remote method therefore needs an entry at the same position here.
QList<Method> methods()
{
    using server::layouts::lancParteA;
    // The lambdas copy this string, since they are called long after this function has returned.
    const QString p01 = QStringLiteral("01");
    return {
        {"GetLancParteA", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, day(1, 1), day(12, 31), QStringLiteral("I")};
         }},
        {"getContasLancParteA", false, Other::Hidden, 0, [] { return QVariantList{6.0}; }},
        {"getProximoCodigo", true, Other::Works, -1, [] { return QVariantList{}; }},
        {"getProximoCodigoConta", true, Other::Works, -1, [] { return QVariantList{}; }},
        {"getProximoCodigoLanc", true, Other::Works, -1, [] { return QVariantList{}; }},
        {"setLancamento", true, Other::Refused, -1,
         [] { return QVariantList{delta(lancParteA(), adjustmentRow(5000, QStringLiteral("4"), 10.0))}; }},
        {"setContasLancParteA", true, Other::Refused, -1,
         [] { return QVariantList{delta(server::layouts::contasLancParteA(), lineRow(13, 5000, 10.0))}; }},
        {"setLancConta", true, Other::Refused, -1,
         [] { return QVariantList{delta(server::layouts::lancCont(), entryRow(1, 5000, 10.0))}; }},
        {"ExcluiLancLalur", true, Other::Hidden, 0, [] { return QVariantList{12.0}; }},
        {"ExcluiLancamentosConta", true, Other::Hidden, 0, [] { return QVariantList{7.0}; }},
        {"setTabelas", true, Other::Works, -1,
         [] {
             const TDataPacket table(server::layouts::tabelaImportada(),
                                     {{QStringLiteral("2.01"), QStringLiteral("Adições"), QStringLiteral("01/01/2024"),
                                       QVariant(), QVariant(), QStringLiteral("A")}});
             return QVariantList{QVariant::fromValue(table), QStringLiteral("1")};
         }},
        {"getLancContAut", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, QStringLiteral("4.1.1.01.0004"), day(1, 1), day(3, 31)};
         }},
        {"getPesqLancCont", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, day(3, 2), QStringLiteral("1.1.1.01.0001")};
         }},
        {"ValidaLancCont", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, QStringLiteral("000001"), QStringLiteral("1")};
         }},
        {"AtualizaParteB", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, 1.0};
         }},
        {"ApagaParteB", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, 9.0};
         }},
        {"AtualizaSaldoParteB", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, 2.0, QStringLiteral("S"), QStringLiteral("2.1.1.02.0003")};
         }},
        {"ImportaECD", true, Other::Refused, -1,
         [=] {
             // A year of company 01's books the demo does not hold, in one piece.
             EcdBooks books;
             books.year = 2001;
             books.months = 1;
             // The generated file travels as Base64 text, which keeps its bytes intact inside a
             // JSON string.
             const QString piece = QString::fromLatin1(ecdFile(books).toBase64());
             return QVariantList{p01, QStringLiteral("ecd.txt"), QString(), piece, 1.0, 0.0};
         }},
        // Part B's own register, in the table's order; each call has something to do
        // (the demo's incentive account has no movements, so it may go).
        {"GetParteB", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, double(day(1, 1).year()), QStringLiteral("I")};
         }},
        {"getControleParteB", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, double(day(1, 1).year()), QStringLiteral("I"), QStringLiteral("T")};
         }},
        {"setContaParteB", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01,
                                 QStringLiteral("I"),
                                 QStringLiteral("4.1.1.01.0009"),
                                 QStringLiteral("Provisão em teste"),
                                 day(1, 1),
                                 QString(),
                                 QVariant(),
                                 QString(),
                                 double(day(1, 1).year()),
                                 100.0,
                                 QStringLiteral("D")};
         }},
        {"ExcluiContaParteB", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, QStringLiteral("I"), QStringLiteral("1.2.1.01.0004")};
         }},
        {"setLancParteB", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01,
                                 0.0,
                                 day(2, 1),
                                 QStringLiteral("I"),
                                 QStringLiteral("4.1.1.01.0009"),
                                 10.0,
                                 QStringLiteral("DB"),
                                 QString(),
                                 QStringLiteral("Teste"),
                                 QStringLiteral("N")};
         }},
        {"ExcluiLancParteB", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, 1.0};
         }},
        {"CopiaSaldosParteB", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, double(day(1, 1).year()), QStringLiteral("I"), QStringLiteral("S")};
         }},
        // Answered for every user, with only the granted companies (GrantedCompaniesOnly below).
        {"getEmpresas", false, Other::Works, -1,
         [] {
             return QVariantList{QString(), QStringLiteral("T")};
         }},
        {"getContasContabeis", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, QString(), QStringLiteral("T")};
         }},
        {"getBlocoM", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, double(QDate::currentDate().year()), QStringLiteral("IC"), QStringLiteral("A"),
                                 QString()};
         }},
        {"setLucroContabil", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, double(day(1, 1).year()), QStringLiteral("T01"), QStringLiteral("I"), 1234.5};
         }},
        {"ExcluiLucroContabil", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, double(day(1, 1).year()), QStringLiteral("T02"), QStringLiteral("I")};
         }},
        {"RegistraPrejuizo", true, Other::Refused, -1,
         [=] {
             return QVariantList{p01, double(day(1, 1).year()), QStringLiteral("T03"), QStringLiteral("I"), QString()};
         }},
        {"getDemonstracao", false, Other::Refused, -1,
         [=] {
             return QVariantList{p01, double(day(1, 1).year()), QStringLiteral("A00"), QStringLiteral("I")};
         }},
        {"getLimiteCompensacao", false, Other::Refused, -1,
         [=] {
             return QVariantList{
                 p01,    day(1, 1), day(12, 31), QStringLiteral("I"), 0.0, day(12, 31), QStringLiteral("5.01"),
                 1000.0, QString()};
         }},
    };
}

// The JSON-RPC error code of a raw request's answer; 0 for a result.
int rawCall(QTcpSocket& socket, int id, const QString& method, const QVariantList& params)
{
    // The request is put together by hand and sent over a bare socket, so the answer shows what
    // the server itself does, without the client's own login handling in between. Each request is
    // one line, ended by a line feed.
    QByteArray line;
    rpc::JsonWriter w(line);
    w.raw("{\"jsonrpc\":\"2.0\",\"id\":");
    w.number(id);
    w.raw(",\"method\":");
    w.string(method);
    w.raw(",\"params\":[");
    for (int i = 0; i < params.size(); ++i) {
        if (i > 0) {
            w.raw(',');
        }
        rpc::wire::write(w, params.at(i));
    }
    w.raw("]}\n");
    socket.write(line);
    socket.waitForBytesWritten(5000);
    // Data may arrive in pieces, so the loop waits until a whole line is there before parsing.
    while (!socket.canReadLine()) {
        // After 30 seconds without data, or on a closed connection, the result is 1, so a missing
        // answer cannot pass for a success.
        if (!socket.waitForReadyRead(30000)) {
            return 1;
        }
    }
    const QJsonObject answer = QJsonDocument::fromJson(socket.readLine()).object();
    return answer.contains(QStringLiteral("error"))
               ? answer.value(QStringLiteral("error"))[QStringLiteral("code")].toInt()
               : 0;
}

// Starts a fresh server for each test and driver, with three users whose rights differ, and keeps
// a second, direct connection to the same database. The tests call through the server and check
// through that connection, so what they see does not depend on the access rules under test.
class AccessTable : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        QString database;
        // For "sqlite" the database name stays empty; only the other driver needs a database
        // prepared for it.
        if (QString::fromLatin1(GetParam()) == QLatin1String("postgresql")) {
            // Twelve hex digits of a random UUID give each test its own database name, so tests do
            // not meet each other's rows.
            database = PrivatePostgres::freshDatabase(
                QStringLiteral("access_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
            if (database.isEmpty()) {
                // Skipping in SetUp also keeps the test body from running, so the missing server
                // and db are never touched.
                GTEST_SKIP() << "PostgreSQL is not available";
            }
        }
        // Enough workers on any machine for the parallel logins below to wait together.
        server.setExtraArguments({QStringLiteral("--workers"), QStringLiteral("32")});
        server.start(true, database);
        // ana may write for company 01, bia only for 02, and caio holds both companies but is
        // read-only. So bia's refusals come from the company, and caio's from the right to write.
        server.addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("01"));
        server.addUser(QStringLiteral("bia"), QStringLiteral("senha-da-bia"), QStringLiteral("02"));
        server.addUser(QStringLiteral("caio"), QStringLiteral("senha-do-caio"), QStringLiteral("01,02"), true);
        // The path is known only once the server has started, so the direct connection has to be
        // made after it.
        settings.database = server.databasePath();
        db = std::make_unique<server::Database>(settings);
        // A loss of company 01's third quarter for RegistraPrejuizo to record in Part B.
        db->execDirect(QStringLiteral("UPDATE LUCROCONTABIL SET VRLUCRO = -50000 WHERE CDEMPRESA = '01' AND "
                                      "IDPERIODO = 'T03' AND IDTRIBUTO = 'I'"));
    }

    // Only prepares a connection. The tests never open it themselves: connecting and logging in
    // happen within the first call, so a wrong password shows up as that call's error.
    std::unique_ptr<rpc::TNetConnection> client(const QString& user, const QString& password)
    {
        auto c = std::make_unique<rpc::TNetConnection>();
        c->ServerName = kModule;
        c->Port = server.port();
        c->User = user;
        c->Password = password;
        return c;
    }

    // Every stored row a call could change, and the audit trail's length.
    QString state()
    {
        // The snapshot is plain text, so two moments are compared with one string comparison, and
        // a failure prints the rows that differ.
        QString out;
        for (const char* table : {"LANCPARTEA", "CONTASLANCPARTEA", "LANCCONTLALUR", "MOVPARTEB", "SALDOPARTEB",
                                  "SEQUENCIA", "TABELAPADRAO", "ESCRITURACAO", "LANCCONTABIL", "CONTAPARTEB",
                                  "SALDOINIPARTEB", "LANCPARTEB", "LUCROCONTABIL", "AUDITORIA"}) {
            server::Statement& q = db->run(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            QStringList rows;
            while (q.next()) {
                // Each row becomes one compact JSON line, built by the same function the audit
                // offers for records.
                rows << QString::fromUtf8(
                    QJsonDocument(server::Audit::rowObject(q.record())).toJson(QJsonDocument::Compact));
            }
            // The statement is held by the database object and outlives the loop, so the read is
            // ended here rather than left open beside the server's writes.
            q.finish();
            // The query gives no order and a database may return rows in any, so sorting keeps
            // equal contents equal.
            rows.sort();
            out += QLatin1String(table) + QLatin1Char(':') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        return out;
    }

    // Members are destroyed in reverse order, so the direct connection closes before the server
    // goes away.
    testsupport::TestServer server;
    server::DatabaseSettings settings;
    std::unique_ptr<server::Database> db;
};

// Turns a call's outcome into a number: 0 for success, otherwise the code of the RpcError. Other
// exceptions pass through and fail the test. The result is filled only on success, and the
// arguments are a copy because the call takes a list it may change.
int errorOf(rpc::TNetConnection& c, const QString& method, QVariantList args, QVariant* result = nullptr)
{
    try {
        const QVariant v = c.call(method, args);
        if (result) {
            *result = v;
        }
    } catch (const rpc::RpcError& e) {
        return e.code();
    }
    return 0;
}

// Writes a value as it would travel, so that two answers, data packets included, can be compared
// by content as text.
QString encoded(const QVariant& v)
{
    QByteArray out;
    rpc::JsonWriter w(out);
    rpc::wire::write(w, v);
    return QString::fromUtf8(out);
}

} // namespace

// Takes each method through the same ladder: no login, wrong login, a user of another company, a
// read-only user, and last the user who may. That order matters, because ana's call really changes
// the rows that the refused calls aimed at. The changes stay for the following methods, so the
// state is read anew in each round.
TEST_P(AccessTable, EveryMethodChecksTheUserTheCompanyAndWrites)
{
    for (const Method& m : methods()) {
        const QString name = QString::fromLatin1(m.name);
        SCOPED_TRACE(m.name);
        const QString before = state();

        // Unauthenticated, and after a wrong password: refused on the wire with the login code.
        {
            QTcpSocket raw;
            raw.connectToHost(QStringLiteral("127.0.0.1"), server.port());
            ASSERT_TRUE(raw.waitForConnected(5000));
            // A call before any rpc.open, then one after an open without a user, then one after a
            // wrong password: none of the failed opens may leave the connection usable.
            EXPECT_EQ(rawCall(raw, 1, name, m.args()), rpc::Unauthenticated);
            EXPECT_EQ(rawCall(raw, 2, QStringLiteral("rpc.open"), {kModule}), rpc::Unauthenticated);
            EXPECT_EQ(rawCall(raw, 3, name, m.args()), rpc::Unauthenticated);
            EXPECT_EQ(
                rawCall(raw, 4, QStringLiteral("rpc.open"), {kModule, QStringLiteral("ana"), QStringLiteral("errada")}),
                rpc::Unauthenticated);
            EXPECT_EQ(rawCall(raw, 5, name, m.args()), rpc::Unauthenticated);
        }
        EXPECT_EQ(errorOf(*client(QStringLiteral("ana"), QStringLiteral("errada")), name, m.args()),
                  rpc::Unauthenticated);
        // An unknown user gets the same code as a wrong password, so the code does not tell which
        // names exist.
        EXPECT_EQ(errorOf(*client(QStringLiteral("ninguem"), QStringLiteral("x")), name, m.args()),
                  rpc::Unauthenticated);
        // The snapshot includes the audit table, so a refused attempt must not leave an audit row
        // either.
        EXPECT_EQ(state(), before) << "written without a login";

        // A user without company 01.
        {
            auto bia = client(QStringLiteral("bia"), QStringLiteral("senha-da-bia"));
            QVariant answer;
            const int code = errorOf(*bia, name, m.args(), &answer);
            if (m.other == Other::Refused) {
                // bia is logged in correctly, so the code is the refusal for rights and not the
                // one for a missing login.
                EXPECT_EQ(code, rpc::ServerRefusal);
                EXPECT_EQ(state(), before) << "written for a company not granted";
            } else if (m.other == Other::Hidden) {
                // The call must succeed without doing anything: an error here would already tell
                // bia that the row exists.
                ASSERT_EQ(code, 0);
                EXPECT_EQ(state(), before) << "written for a row of a company not granted";
                QVariantList unknown = m.args();
                // The same call is made with a number that is not stored. ExcluiLancLalur, for
                // example, is sent with 12 and then with 987654, and both answers must be
                // identical on the wire.
                unknown[m.numberArg] = kNotStored;
                QVariant unknownAnswer;
                ASSERT_EQ(errorOf(*bia, name, unknown, &unknownAnswer), 0);
                EXPECT_EQ(encoded(answer), encoded(unknownAnswer)) << "the answer tells the row exists";
            } else {
                EXPECT_EQ(code, 0);
            }
        }
        // A new baseline is needed because a Works call by bia may have written, for example by
        // drawing the next code.
        const QString afterOther = state();

        // A read-only user.
        {
            auto caio = client(QStringLiteral("caio"), QStringLiteral("senha-do-caio"));
            const int code = errorOf(*caio, name, m.args());
            // caio holds company 01, so a refusal can only come from being read-only, and the
            // reading methods must still answer him.
            EXPECT_EQ(code, m.writes ? int(rpc::ServerRefusal) : 0);
            EXPECT_EQ(state(), afterOther) << "a read-only user wrote";
        }

        // Granted: works, and every write leaves its audit rows.
        {
            auto ana = client(QStringLiteral("ana"), QStringLiteral("senha-da-ana"));
            // Counted right before the call, so rows written by bia's permitted calls are not
            // credited to ana.
            const qint64 audited = db->scalar(QStringLiteral("SELECT COUNT(*) FROM AUDITORIA")).toLongLong();
            EXPECT_EQ(errorOf(*ana, name, m.args()), 0);
            const qint64 now = db->scalar(QStringLiteral("SELECT COUNT(*) FROM AUDITORIA")).toLongLong();
            if (m.writes) {
                EXPECT_GT(now, audited) << "a write without audit rows";
                // The highest sequence number is the newest audit row, and it must carry the name
                // of the user who made the call.
                EXPECT_EQ(
                    db->scalar(QStringLiteral("SELECT NMUSUARIO FROM AUDITORIA ORDER BY NRSEQAUDITORIA DESC LIMIT 1"))
                        .toString(),
                    QStringLiteral("ana"));
            } else {
                // Reading leaves no trace in the audit table.
                EXPECT_EQ(now, audited);
            }
        }
    }
}

// Needs no server, so it is a plain test. Comparing the joined names catches a missing, extra or
// misplaced entry in methods(), and with it a remote method whose access would go untested.
TEST(AccessTableList, NamesEveryRemoteMethod)
{
    QStringList served;
    for (const server::RemoteMethod& m : server::remoteMethods::all()) {
        served << m.name;
    }
    QStringList tried;
    for (const Method& m : methods()) {
        tried << QString::fromLatin1(m.name);
    }
    EXPECT_EQ(tried.join(QLatin1Char(' ')).toStdString(), served.join(QLatin1Char(' ')).toStdString())
        << "a method this test does not call as every kind of user";
}

// What a desk's lookups and block M show a user without company 01: nothing of it.
TEST_P(AccessTable, LookupsAndBlockMShowOnlyTheGrantedCompanies)
{
    // Logs in as the given user, asks for the companies and returns their codes, taken from the
    // first column of each row.
    const auto companies = [&](const QString& user, const QString& password, const QVariantList& args) {
        // The call needs a list it may change, so it gets a copy of the constant arguments.
        QVariantList sent = args;
        const QVariant answer = client(user, password)->call(QStringLiteral("getEmpresas"), sent);
        QStringList codes;
        for (const classlib::TRow& row : answer.value<TDataPacket>().rows()) {
            codes << row.at(0).toString();
        }
        return codes;
    };
    // No company code is given, so only the user's grants limit the list.
    const QVariantList every{QString(), QStringLiteral("T")};
    EXPECT_EQ(companies(QStringLiteral("bia"), QStringLiteral("senha-da-bia"), every), QStringList{"02"});
    EXPECT_EQ(companies(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), every), QStringList{"01"});
    EXPECT_EQ(companies(QStringLiteral("caio"), QStringLiteral("senha-do-caio"), every), QStringList({"01", "02"}));
    // Asked by its code, a company not granted is as one not stored.
    EXPECT_EQ(companies(QStringLiteral("bia"), QStringLiteral("senha-da-bia"), {QStringLiteral("01"), QString()}),
              QStringList());
    EXPECT_EQ(companies(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), {QStringLiteral("01"), QString()}),
              QStringList{"01"});

    auto bia = client(QStringLiteral("bia"), QStringLiteral("senha-da-bia"));
    const double year = QDate::currentDate().year();
    const QVariantList blockOf01{QStringLiteral("01"), year, QStringLiteral("IC"), QStringLiteral("A"), QString()};
    // Here the company is an argument, so the call is refused outright instead of giving an empty
    // answer as the lookup does.
    EXPECT_EQ(errorOf(*bia, QStringLiteral("getBlocoM"), blockOf01), rpc::ServerRefusal);
    EXPECT_EQ(
        errorOf(*bia, QStringLiteral("getContasContabeis"), {QStringLiteral("01"), QString(), QStringLiteral("T")}),
        rpc::ServerRefusal);
    QVariant block;
    // The same arguments work for ana, which proves that bia was refused for the company and not
    // for a malformed request.
    ASSERT_EQ(errorOf(*client(QStringLiteral("ana"), QStringLiteral("senha-da-ana")), QStringLiteral("getBlocoM"),
                      blockOf01, &block),
              0);
    // The first element of the answer is the block's text, which begins with its opening record
    // M001.
    EXPECT_TRUE(block.toList().value(0).toString().startsWith(QStringLiteral("|M001|")))
        << block.toList().value(0).toString().left(80).toStdString();
}

// Five failures are answered without a check on the time. The sixth attempt is held back for about
// a second even though its password is right, because the delay depends on the address's earlier
// failures.
TEST_P(AccessTable, RepeatedFailuresFromOneAddressAreAnsweredLate)
{
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(
            errorOf(*client(QStringLiteral("ana"), QStringLiteral("errada")), QStringLiteral("getProximoCodigo"), {}),
            rpc::Unauthenticated);
    }
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(
        errorOf(*client(QStringLiteral("ana"), QStringLiteral("senha-da-ana")), QStringLiteral("getProximoCodigo"), {}),
        0);
    // The limit is a little under the expected second, to allow for timer differences.
    EXPECT_GE(clock.elapsed(), 900) << "the sixth attempt was not held back";
    // The success forgot the failures.
    clock.restart();
    EXPECT_EQ(errorOf(*client(QStringLiteral("ana"), QStringLiteral("errada")), QStringLiteral("getProximoCodigo"), {}),
              rpc::Unauthenticated);
    // Had the five old failures still counted, this one would have waited as well.
    EXPECT_LT(clock.elapsed(), 900);
}

// A login on a connection that is open already is checked like the first one: a wrong pair is
// refused and the connection stays its user's; another user's right pair switches to that user.
TEST_P(AccessTable, ALoginOnAnOpenConnectionIsCheckedLikeTheFirst)
{
    // One request for each company tells whose rights the connection has: ana may read only the
    // first, bia only the second.
    const QVariantList year01{QStringLiteral("01"), day(1, 1), day(12, 31), QStringLiteral("I")};
    const QVariantList year02{QStringLiteral("02"), day(1, 1), day(12, 31), QStringLiteral("I")};
    const QString open = QStringLiteral("rpc.open");
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    int id = 0;
    EXPECT_EQ(rawCall(raw, ++id, open, {kModule, QStringLiteral("ana"), QStringLiteral("senha-da-ana")}), 0);
    EXPECT_EQ(rawCall(raw, ++id, open, {kModule, QStringLiteral("ana"), QStringLiteral("errada")}),
              rpc::Unauthenticated);
    // Opening again without a user is refused too; it must not turn a logged-in connection into an
    // anonymous one.
    EXPECT_EQ(rawCall(raw, ++id, open, {kModule}), rpc::Unauthenticated);
    // ana's password with bia's name: the pair is checked as sent, and being ana's connection
    // already gives no credit.
    EXPECT_EQ(rawCall(raw, ++id, open, {kModule, QStringLiteral("bia"), QStringLiteral("senha-da-ana")}),
              rpc::Unauthenticated);
    EXPECT_EQ(rawCall(raw, ++id, open, {kModule, QStringLiteral("ninguem"), QStringLiteral("x")}),
              rpc::Unauthenticated);
    // Still ana's.
    EXPECT_EQ(rawCall(raw, ++id, QStringLiteral("GetLancParteA"), year01), 0);
    // Refusal for company 02 shows that the failed attempt under bia's name gave the connection
    // none of her rights.
    EXPECT_EQ(rawCall(raw, ++id, QStringLiteral("GetLancParteA"), year02), rpc::ServerRefusal);
    // Now bia's.
    EXPECT_EQ(rawCall(raw, ++id, open, {kModule, QStringLiteral("bia"), QStringLiteral("senha-da-bia")}), 0);
    // The switch replaces the rights instead of adding to them: company 01, readable a moment ago,
    // is now refused.
    EXPECT_EQ(rawCall(raw, ++id, QStringLiteral("GetLancParteA"), year01), rpc::ServerRefusal);
    EXPECT_EQ(rawCall(raw, ++id, QStringLiteral("GetLancParteA"), year02), 0);
}

// Guesses sent at once from one address wait as long as the same guesses sent one by one:
// after five failures the next six wait 1 + 2 + ... + 6 = 21 s in all.
TEST_P(AccessTable, ParallelGuessesFromOneAddressWaitAsLongAsSerialOnes)
{
    // Uses up the failures that are answered at once, so each of the parallel guesses that follow
    // has to wait.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(
            errorOf(*client(QStringLiteral("ana"), QStringLiteral("errada")), QStringLiteral("getProximoCodigo"), {}),
            rpc::Unauthenticated);
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> guesses;
    // Counted from six threads at once, so it has to be atomic.
    std::atomic<int> refused{0};
    for (int i = 0; i < 6; ++i) {
        // The loop counter is captured by value because it changes while the threads run. Each
        // thread makes its own connection, so nothing but the counter of refusals is written by
        // more than one.
        guesses.emplace_back([&, i] {
            auto c = client(QStringLiteral("ana"), QStringLiteral("errada-%1").arg(i));
            if (errorOf(*c, QStringLiteral("getProximoCodigo"), {}) == rpc::Unauthenticated) {
                ++refused;
            }
        });
    }
    // All threads must have ended before the count and the clock are read, and before the captured
    // locals go out of scope.
    for (std::thread& t : guesses) {
        t.join();
    }
    EXPECT_EQ(refused.load(), 6);
    // The bound is one second below the 21 expected. If the guesses waited side by side, the total
    // would be only about as long as the longest single wait, far below it.
    EXPECT_GE(clock.elapsed(), 20000) << "parallel guesses were not held back one after the other";
}

// A change of a user's rights reaches the connections already open at their next call.
TEST_P(AccessTable, RightsChangedOnTheServerApplyToOpenConnections)
{
    const QVariantList year01{QStringLiteral("01"), day(1, 1), day(12, 31), QStringLiteral("I")};
    auto bia = client(QStringLiteral("bia"), QStringLiteral("senha-da-bia"));
    auto caio = client(QStringLiteral("caio"), QStringLiteral("senha-do-caio"));
    auto ana = client(QStringLiteral("ana"), QStringLiteral("senha-da-ana"));
    // These first calls do two things: they open the three connections, which would otherwise log
    // in only after the change, and they show the rights before it.
    EXPECT_EQ(errorOf(*bia, QStringLiteral("GetLancParteA"), year01), rpc::ServerRefusal);
    EXPECT_EQ(errorOf(*caio, QStringLiteral("getProximoCodigo"), {}), rpc::ServerRefusal);
    EXPECT_EQ(errorOf(*ana, QStringLiteral("getProximoCodigo"), {}), 0);

    // Adding a name that exists replaces its rights. bia gains company 01, and caio may write once
    // the last argument is false.
    server.addUser(QStringLiteral("bia"), QStringLiteral("senha-da-bia"), QStringLiteral("01,02"));
    server.addUser(QStringLiteral("caio"), QStringLiteral("senha-do-caio"), QStringLiteral("01,02"), false);
    // The same client objects are used again, with no new login from the test, so the new rights
    // must have reached the open connections.
    EXPECT_EQ(errorOf(*bia, QStringLiteral("GetLancParteA"), year01), 0);
    EXPECT_EQ(errorOf(*caio, QStringLiteral("getProximoCodigo"), {}), 0);
    // Taking rights away has to work as quickly as granting them.
    server.addUser(QStringLiteral("caio"), QStringLiteral("senha-do-caio"), QStringLiteral("01"), true);
    EXPECT_EQ(errorOf(*caio, QStringLiteral("getProximoCodigo"), {}), rpc::ServerRefusal);

    // A removed user's connection draws no number.
    ASSERT_EQ(server.runTool({QStringLiteral("--remove-user"), QStringLiteral("ana")}), 0);
    const QString before = state();
    EXPECT_EQ(errorOf(*ana, QStringLiteral("getProximoCodigo"), {}), rpc::Unauthenticated);
    EXPECT_EQ(errorOf(*ana, QStringLiteral("GetLancParteA"), year01), rpc::Unauthenticated);
    // An accepted getProximoCodigo would have changed the sequence table, which is part of this
    // snapshot.
    EXPECT_EQ(state(), before);
}

// A connection opened while the server had no users loses its access once users are added.
TEST_P(AccessTable, AnAnonymousConnectionEndsWhenTheServerGainsUsers)
{
    QString database;
    if (QString::fromLatin1(GetParam()) == QLatin1String("postgresql")) {
        database = PrivatePostgres::freshDatabase(
            QStringLiteral("anon_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    }
    // A second server of its own, because the fixture's server already has users and would refuse
    // an anonymous call.
    testsupport::TestServer open;
    open.start(true, database);
    auto c = std::make_unique<rpc::TNetConnection>();
    c->ServerName = kModule;
    c->Port = open.port();
    // Without users the server asks for no login, so a client with neither name nor password is
    // served.
    EXPECT_EQ(errorOf(*c, QStringLiteral("getProximoCodigo"), {}), 0);
    open.addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("01"));
    // The first user ends the open access, also for a connection that was already being served.
    EXPECT_EQ(errorOf(*c, QStringLiteral("getProximoCodigo"), {}), rpc::Unauthenticated);
}

// Runs each TEST_P of this fixture once per driver and uses the driver's name as the suffix.
// GoogleTest joins tests and instantiations only at start-up, so the test defined below this line
// is included as well.
INSTANTIATE_TEST_SUITE_P(Drivers, AccessTable, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(AccessTable, TheClientAsksForALoginUntilItIsAcceptedOrTheUserGivesUp)
{
    QStringList reasons;
    // The first answer is wrong and the second right, so the client has to ask exactly twice.
    QStringList answers{QStringLiteral("errada"), QStringLiteral("senha-da-ana")};
    auto c = client(QString(), QString());
    // Called when the server wants a login. Returning true tries the filled-in pair, and returning
    // false gives up; the reason is the text a user would be shown.
    c->OnLogin = [&](QString& user, QString& password, const QString& reason) {
        reasons << reason;
        // Giving up when the answers run out keeps an unexpected third question from looping or
        // taking from an empty list.
        if (answers.isEmpty()) {
            return false;
        }
        user = QStringLiteral("ana");
        password = answers.takeFirst();
        return true;
    };
    // One call covers both questions: the wrong pair leads to a second question, and after the
    // right one the method itself runs and succeeds.
    EXPECT_EQ(errorOf(*c, QStringLiteral("getProximoCodigo"), {}), 0);
    // The reasons differ by attempt: first that a login is needed at all, then that the pair was
    // refused.
    EXPECT_EQ(reasons, QStringList({QStringLiteral("O servidor exige usuário e senha."),
                                    QStringLiteral("Usuário ou senha inválidos.")}));
    auto giving = client(QString(), QString());
    giving->OnLogin = [&](QString&, QString&, const QString&) { return false; };
    // When the user gives up, the caller gets the server's login error and the method is not run.
    EXPECT_EQ(errorOf(*giving, QStringLiteral("getProximoCodigo"), {}), rpc::Unauthenticated);
}
