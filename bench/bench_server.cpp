// The server's calls over loopback next to the same work done directly on the database.
#include "BenchMain.h"
#include "Database.h"
#include "DemoData.h"
#include "Floors.h"
#include "LalurService.h"
#include "Layouts.h"
#include "NetConnection.h"
#include "PrivatePostgres.h"
#include "Schema.h"
#include "TestServer.h"
#include "Values.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;

namespace {

// Measures the server's calls at up to three levels: over loopback, directly on LalurService, and
// as a floor with the database's own interface or bare sockets. main prepares the database, starts
// the server on it and only then runs the benchmarks, which read the globals set on the way.
// Connections and services are kept per thread, so the eight-thread runs share neither. The change
// benchmarks work on one row of their own and put it back, leaving the data as it was. g_database
// holds a file path or a PostgreSQL address.
QString g_database;
quint16 g_port = 0;
// In a leap year the 365 generated dates stop at 30 December.
const int kYear = QDate::currentDate().year() - 1; // a year of its own, away from the demo rows
// Day numbers of the first and last day of kYear; zero until prepare sets them, so benchRow must
// not be called earlier.
double g_start = 0;
double g_end = 0;
// Key of the row the change benchmarks update, well clear of the generated keys 1000000 to
// 1009999.
constexpr double kBenchRow = 5000000.0;

// Everything but the amount is fixed, so two calls describe the same row before and after a
// change. Company 02 and tax C keep it out of the load benchmarks, which ask for 01 and I. The
// order must match the columns of the INSERT in prepare.
TRow benchRow(double amount)
{
    return {QStringLiteral("02"),
            g_start,
            QStringLiteral("2.12"),
            QStringLiteral("Outras adições"),
            QStringLiteral("A"),
            QStringLiteral("4"),
            QStringLiteral("Linha de medição"),
            amount,
            QVariant(),
            QStringLiteral("C"),
            kBenchRow};
}

void prepare(server::Database& db)
{
    server::Schema::dropAll(db);
    server::Schema::upgrade(db);
    server::DemoData::fill(db);
    // Must precede the inserts, since the loop and benchRow both take their dates from here.
    g_start = server::values::daysOf(QDate(kYear, 1, 1));
    g_end = server::values::daysOf(QDate(kYear, 12, 31));
    server::Transaction t(db, true);
    for (int i = 0; i < 10000; ++i) {
        db.run(QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, "
                              "IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, NRSEQLALURA) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("01"), g_start + (i % 365),
                QStringLiteral("2.%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
                QStringLiteral("Custos, despesas e encargos não dedutíveis"),
                i % 3 ? QStringLiteral("A") : QStringLiteral("E"), QString::number(i % 4 + 1),
                QStringLiteral("Histórico do ajuste número %1 do período").arg(i), 100.0 + i,
                QStringLiteral("2.1.1.02.0003"), QStringLiteral("I"), 1000000.0 + i});
    }
    db.run(QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, "
                          "IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, NRSEQLALURA) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           benchRow(1.0));
    t.commit();
}

// One connection per benchmark thread, made on the thread's first use and kept for later
// benchmarks on it. g_port must already be set.
rpc::TNetConnection& connection()
{
    thread_local std::unique_ptr<rpc::TNetConnection> c;
    if (!c) {
        c = std::make_unique<rpc::TNetConnection>();
        c->ServerName = QStringLiteral("FSC41500.rdmLalurA");
        c->Port = g_port;
    }
    return *c;
}

server::LalurService& direct()
{
    // Declared before the service so that it is destroyed after it; the service works on this
    // database.
    thread_local std::unique_ptr<server::Database> db;
    thread_local std::unique_ptr<server::LalurService> s;
    if (!s) {
        db = std::make_unique<server::Database>(server::DatabaseSettings{g_database, true});
        s = std::make_unique<server::LalurService>(*db);
    }
    return *s;
}

void BM_Load10000_Rpc(benchmark::State& state)
{
    auto& c = connection();
    for (auto _ : state) {
        // Dates travel as QDate here, while the direct call takes the day numbers of the same two
        // days.
        const QVariant r = c.call(QStringLiteral("GetLancParteA"), {QStringLiteral("01"), QDate(kYear, 1, 1),
                                                                    QDate(kYear, 12, 31), QStringLiteral("I")});
        benchmark::DoNotOptimize(r);
    }
}

void BM_Load10000_Direct(benchmark::State& state)
{
    auto& s = direct();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetLancParteA(QStringLiteral("01"), g_start, g_end, QStringLiteral("I")));
    }
}

QByteArray adjustmentsQuery(bool postgres)
{
    // The first arg puts in the column list; the second fills the four remaining markers in one
    // go, with numbered parameters for PostgreSQL and plain question marks for SQLite. The upper
    // bound is exclusive, so callers bind g_end + 1.0 to keep the whole last day.
    return QStringLiteral("SELECT %1 FROM LANCPARTEA WHERE CDEMPRESA = %2 AND IDTRIBUTO = %3 AND DTLANCAMENT >= %4 "
                          "AND DTLANCAMENT < %5 ORDER BY DTLANCAMENT, CDLANCAMENT, NRSEQLALURA")
        .arg(server::layouts::columnList(server::layouts::lancParteA()))
        .arg(postgres ? QStringLiteral("$1") : QStringLiteral("?"),
             postgres ? QStringLiteral("$2") : QStringLiteral("?"),
             postgres ? QStringLiteral("$3") : QStringLiteral("?"),
             postgres ? QStringLiteral("$4") : QStringLiteral("?"))
        .toUtf8();
}

// The floor on PostgreSQL: the same statements and rows read with libpq, every value taken.
void loadFloorPostgres(benchmark::State& state)
{
    PGconn* db = PQconnectdb(g_database.toUtf8().constData());
    const QByteArray adjustments = adjustmentsQuery(true);
    const QByteArray table = QStringLiteral("SELECT %1 FROM TABELAPADRAO WHERE IDTRIBUTO = $1 ORDER BY LINHA")
                                 .arg(server::layouts::columnList(server::layouts::tabelas()))
                                 .toUtf8();
    // An error set before a range loop makes it run zero times, so control falls through to
    // PQfinish, which libpq wants even after a failed connection.
    if (PQstatus(db) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(db));
    }
    // Parameters go as text. These strings must outlive the loop, because the arrays inside it
    // hold pointers into them.
    const std::string start = std::to_string(g_start);
    const std::string end = std::to_string(g_end + 1.0);
    const auto readAll = [&](const QByteArray& sql, int n, const char* const* values) {
        PGresult* r = PQexecParams(db, sql.constData(), n, nullptr, values, nullptr, nullptr, 0);
        long cells = 0;
        for (int row = 0; row < PQntuples(r); ++row) {
            for (int col = 0; col < PQnfields(r); ++col) {
                // The value lies inside the result, so it is taken before PQclear frees it.
                benchmark::DoNotOptimize(PQgetvalue(r, row, col));
                ++cells;
            }
        }
        PQclear(r);
        return cells;
    };
    for (auto _ : state) {
        // BEGIN and COMMIT put both SELECTs in one transaction. PQexec returns a result even for
        // these, and each has to be cleared.
        PQclear(PQexec(db, "BEGIN"));
        const char* a[] = {"01", "I", start.c_str(), end.c_str()};
        const char* t[] = {"I"};
        benchmark::DoNotOptimize(readAll(adjustments, 4, a) + readAll(table, 1, t));
        PQclear(PQexec(db, "COMMIT"));
    }
    PQfinish(db);
}

// The floor of BM_Load10000_Rpc: the same statements and rows read with the database's own
// interface, each column's value taken as the server takes it.
void BM_Load10000_Floor(benchmark::State& state)
{
    // A temporary Database, opened only to learn the kind and closed before either path starts.
    if (server::Database(server::DatabaseSettings{g_database, true}).isPostgres()) {
        loadFloorPostgres(state);
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray adjustments = adjustmentsQuery(false);
    const QByteArray table = QStringLiteral("SELECT %1 FROM TABELAPADRAO WHERE IDTRIBUTO = ? ORDER BY LINHA")
                                 .arg(server::layouts::columnList(server::layouts::tabelas()))
                                 .toUtf8();
    sqlite3_stmt* a = nullptr;
    sqlite3_stmt* t = nullptr;
    // If the first prepare fails, the second is not tried and t stays null; finalizing a null
    // statement does nothing.
    if (sqlite3_prepare_v2(db, adjustments.constData(), -1, &a, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, table.constData(), -1, &t, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
    }
    const auto readAll = [](sqlite3_stmt* s) {
        long cells = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const int n = sqlite3_column_count(s);
            for (int i = 0; i < n; ++i) {
                // The type is asked before the value, because reading a column may convert it.
                // Numbers go through the else branch, as do NULLs, which read as 0.0.
                if (sqlite3_column_type(s, i) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(s, i));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_double(s, i));
                }
                ++cells;
            }
        }
        // Without the reset, the binds of the next pass would be refused.
        sqlite3_reset(s);
        return cells;
    };
    for (auto _ : state) {
        if (!a || !t) {
            break;
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // SQLITE_STATIC skips the copy, which is fine for literals that last as long as the
        // program.
        sqlite3_bind_text(a, 1, "01", -1, SQLITE_STATIC);
        sqlite3_bind_text(a, 2, "I", -1, SQLITE_STATIC);
        sqlite3_bind_double(a, 3, g_start);
        sqlite3_bind_double(a, 4, g_end + 1.0);
        sqlite3_bind_text(t, 1, "I", -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(readAll(a) + readAll(t));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Statements go first; sqlite3_close refuses a connection that still has any.
    sqlite3_finalize(a);
    sqlite3_finalize(t);
    sqlite3_close(db);
}

// One row changed and changed back: each iteration is one accepted change set.
template <typename Send>
void deltaLoop(benchmark::State& state, Send send)
{
    // Matches the amount prepare stored, and from then on tracks what the row holds. The first
    // pass goes from 1.0 to 2.0, and after N passes the row stands at N + 1. The library may call
    // the benchmark again with more iterations, so the last send returns it to 1.0.
    double amount = 1.0;
    for (auto _ : state) {
        const TRow before = benchRow(amount);
        amount += 1.0;
        send(TDelta(server::layouts::lancParteA(), {TDeltaRow{TDeltaRow::Op::Update, before, benchRow(amount)}}));
    }
    // Leave the row as the next run expects it.
    send(TDelta(server::layouts::lancParteA(), {TDeltaRow{TDeltaRow::Op::Update, benchRow(amount), benchRow(1.0)}}));
}

void BM_DeltaRoundTrip_Rpc(benchmark::State& state)
{
    auto& c = connection();
    deltaLoop(state, [&](const TDelta& d) { c.call(QStringLiteral("setLancamento"), {QVariant::fromValue(d)}); });
}

void BM_DeltaRoundTrip_Direct(benchmark::State& state)
{
    auto& s = direct();
    deltaLoop(state, [&](const TDelta& d) { s.setLancamento(d); });
}

// The floor of BM_SmallCall_Rpc, measured in the same program right before it: a round trip
// between two plain sockets on loopback (bench/Floors.h).
void BM_SmallCall_Floor(benchmark::State& state)
{
    // Statics keep the socket across those repeated calls, so connecting happens once.
    static floors::EchoServer echo;
    static const int fd = echo.connect();
    for (auto _ : state) {
        if (!floors::echoOnce(fd)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
}

void BM_SmallCall_Rpc(benchmark::State& state)
{
    auto& c = connection();
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.call(QStringLiteral("ValidaLancCont"),
                                        {QStringLiteral("01"), QStringLiteral("000001"), QStringLiteral("1")}));
    }
    // A rate counter is divided by the elapsed time, and the counts of all threads are added
    // first, so eight threads show their joint throughput.
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SmallCall_Direct(benchmark::State& state)
{
    auto& s = direct();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.ValidaLancCont(QStringLiteral("01"), QStringLiteral("000001"), QStringLiteral("1")));
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Load10000_Rpc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load10000_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load10000_Floor)->Unit(benchmark::kMillisecond);
// No thread counts here: the loop tracks the row's amount in a local variable, and a second thread
// changing the same row would make it wrong.
BENCHMARK(BM_DeltaRoundTrip_Rpc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeltaRoundTrip_Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallCall_Floor)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallCall_Rpc)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallCall_Direct)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Only the presence of the variable counts, so even LALUR_BENCH_POSTGRES=0 selects PostgreSQL. The
// preparing connection closes before the server opens the same database, and g_port is set before
// a benchmark can ask for a connection. dir is declared early so that the SQLite file outlives the
// server.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // LALUR_BENCH_POSTGRES=1: the same benchmarks on a private PostgreSQL.
    g_database = qEnvironmentVariableIsSet("LALUR_BENCH_POSTGRES")
                     ? PrivatePostgres::freshDatabase(QStringLiteral("bench"))
                     : dir.filePath(QStringLiteral("bench.db"));
    if (g_database.isEmpty()) {
        std::fprintf(stderr, "no PostgreSQL\n");
        return 1;
    }
    {
        server::Database db(server::DatabaseSettings{g_database, true});
        prepare(db);
    }
    testsupport::TestServer server;
    server.start(false, g_database);
    g_port = server.port();
    return runBenchmarks(argc, argv);
}
