// Automatic linking of many ledger items to one account line, end to end: the screen's
// handlers against a real lalur-server on loopback. Prints items per second, the number
// of server calls, the share of the time spent waiting on the server and the memory the
// screen's process gained while linking.
#include "BenchMain.h"
#include "Cli_fsc41500.h"
#include "Cli_fsc41520.h"
#include "Floors.h"
#include "HostSettings.h"
#include "PrivatePostgres.h"
#include "RemoteMethods.h"
#include "ScriptedDialogs.h"
#include "StorageUrl.h"
#include "TDateEditPlus.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

// The seeded ledger items and the line that linkAll posts carry this same account. The check that
// as many rows were linked as were seeded rests on that match.
const QString kAccount = QStringLiteral("9.9.9.99.0001");
// NRSEQLALURA of the one seeded adjustment, the key by which linkAll finds it again on the screen.
constexpr double kAdjustment = 900001;

double days(const QDate& d)
{
    return classlib::dateToDays(d);
}

// Writes the account, the ledger items and one adjustment of kind "2" straight into the
// server's database (a SQLite file or a PostgreSQL URL), in one transaction.
bool seed(const QString& database, int items)
{
    const QString name = QStringLiteral("bench_seed");
    bool ok = true;
    {
        QSqlDatabase db = storage::addDatabase(database, name);
        // One transaction covers all the inserts, so the rows become visible together or not at
        // all and the seed does not pay for a commit per row.
        ok = db.open() && db.transaction();
        QSqlQuery q(db);
        // Each statement runs only while ok holds, so the error of a failed one is still in q when
        // it is printed below. ON CONFLICT DO NOTHING lets the seed run over a demo database that
        // already has this company.
        ok = ok
             && q.exec(QStringLiteral("INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA) VALUES ('01', 'Empresa 01') "
                                      "ON CONFLICT DO NOTHING"));
        ok = ok
             && q.prepare(QStringLiteral("INSERT INTO CONTCTBL (CDEMPRESA, CDCONTCTBL, NMCONTCTBL, CDNVCONTCTBL, "
                                         "IDTIPOCONT, IDCONTCCUS, IDTIPOCOME) VALUES ('01', ?, ?, '5', 'A', 'N', 'N') "
                                         "ON CONFLICT DO NOTHING"));
        q.addBindValue(kAccount);
        q.addBindValue(QStringLiteral("Conta de teste"));
        ok = ok && q.exec();
        const QDate year(QDate::currentDate().year(), 1, 1);
        ok = ok
             && q.prepare(QStringLiteral("INSERT INTO LANCCONTABIL (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, "
                                         "CDCONTCTBL, DSHISTLANC, VRLANCAMENT, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // The statement is prepared once and each exec starts the bindings again from the first
        // placeholder, so the order of the addBindValue calls must follow the column list.
        for (int i = 0; ok && i < items; ++i) {
            q.addBindValue(QStringLiteral("01"));
            // The number is padded to eight digits, so item 301 becomes B00000301 and each item
            // has its own key.
            q.addBindValue(QStringLiteral("B%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("1"));
            // The remainder keeps the dates within the first 300 days of the year, inside the
            // period linkAll confirms. Item 301 falls on 2 January, since 301 % 300 is 1.
            q.addBindValue(days(year.addDays(i % 300)));
            q.addBindValue(kAccount);
            q.addBindValue(QStringLiteral("Partida %1").arg(i));
            // Values run from 10 to 106 and then repeat: item 301 gets 20, since 301 % 97 is 10.
            // Every third item, starting with the first, is a DB and the others are CR.
            q.addBindValue(10.0 + (i % 97));
            q.addBindValue(i % 3 == 0 ? QStringLiteral("DB") : QStringLiteral("CR"));
            ok = q.exec();
        }
        ok = ok
             && q.prepare(QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, "
                                         "IDTIPOLANC, IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, "
                                         "NRSEQLALURA) VALUES ('01', ?, '9.99', 'Ajuste', 'A', '2', 'Bench', 0, NULL, "
                                         "'I', ?)"));
        // Day 40 after 1 January is 10 February, in the same year as the items.
        q.addBindValue(days(year.addDays(40)));
        q.addBindValue(kAdjustment);
        ok = ok && q.exec();
        if (!ok) {
            std::fprintf(stderr, "seed: %s\n", qPrintable(q.lastError().text()));
        }
        // After a failed statement the commit is skipped, so closing the connection drops the
        // partial seed.
        ok = ok && db.commit();
        db.close();
    }
    // The block above has ended by now, so db and q are gone. Qt wants no open handle or query on
    // a connection when its name is removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A lalur-server on loopback over a fresh demo database, started with the given --sync mode
// after the seed is in place.
class BenchServer {
public:
    bool start(int items, const QString& sync)
    {
        if (!m_dir.isValid()) {
            return false;
        }
        // The counter is shared by all instances, so each PostgreSQL run gets a new name:
        // autolink1, autolink2 and so on. SQLite can reuse one file name because each instance has
        // its own temporary directory.
        static int serial = 0;
        m_database = sync == QLatin1String("postgresql")
                         ? PrivatePostgres::freshDatabase(QStringLiteral("autolink%1").arg(++serial))
                         : m_dir.filePath(QStringLiteral("lalur.db"));
        if (m_database.isEmpty()) {
            return false;
        }
        const QString binary = QString::fromUtf8(testsupport::serverBinary());
        QProcess init;
        // A separate run of the same binary creates the demo tables and must exit with 0 before
        // the seed writes to them. The server itself starts only after both, so it opens a
        // database that is already complete.
        init.start(binary, {QStringLiteral("--init-demo"), QStringLiteral("--database"), m_database});
        if (!init.waitForFinished(120000) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0
            || !seed(m_database, items)) {
            return false;
        }
        m_process = std::make_unique<QProcess>();
        // The server's error output goes straight to ours, while its standard output stays on the
        // pipe, where the loop below looks for the listening line.
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the system choose a free port. The real number is known only from the line
        // the server prints.
        QStringList args{QStringLiteral("--database"), m_database, QStringLiteral("--port"), QStringLiteral("0")};
        // "postgresql" is a mode of this benchmark, not a value for --sync, so the option is
        // passed for the SQLite modes only.
        if (sync != QLatin1String("postgresql")) {
            args << QStringLiteral("--sync") << sync;
        }
        // LALUR_BENCH_SERVER_WRAP (e.g. "valgrind --tool=callgrind") runs the server under a
        // profiler; the profile is then zeroed before the linking and dumped after it.
        QStringList wrap = qEnvironmentVariable("LALUR_BENCH_SERVER_WRAP").split(u' ', Qt::SkipEmptyParts);
        // This flag also gives the server more time to start and turns on profile().
        m_profiled = !wrap.isEmpty();
        if (m_profiled) {
            args.prepend(binary);
            m_process->start(wrap.takeFirst(), wrap + args);
        } else {
            m_process->start(binary, args);
        }
        static const QRegularExpression listening(QStringLiteral("^lalur-server listening on (.+):(\\d+)\\s*$"));
        QElapsedTimer waited;
        waited.start();
        // Waits up to 30 seconds, or 300 under a profiler, and gives up early if the process has
        // ended.
        while (waited.elapsed() < (m_profiled ? 300000 : 30000) && m_process->state() != QProcess::NotRunning) {
            // Reading waits for a complete line, as half a line would not match and would be lost.
            // The short wait lets the loop check the deadline and the process state again.
            if (!m_process->canReadLine()) {
                m_process->waitForReadyRead(100);
                continue;
            }
            const auto match = listening.match(QString::fromUtf8(m_process->readLine()));
            if (match.hasMatch()) {
                m_port = quint16(match.captured(2).toUInt());
                return true;
            }
        }
        return false;
    }
    ~BenchServer()
    {
        // The server is asked to stop, and killed if it has not done so in five seconds. It has to
        // be gone before m_dir is destroyed, after this body, because that removes the directory
        // with its database.
        if (m_process) {
            m_process->terminate();
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
    }
    quint16 port() const { return m_port; }
    QString databasePath() const { return m_database; }
    // Under a profiler: "-z" zeroes the server's counts, "-d" dumps them.
    void profile(const char* command) const
    {
        if (m_profiled) {
            // execute returns only when the command has finished, so zeroing the counts is over
            // before linkAll starts its clock.
            QProcess::execute(QStringLiteral("callgrind_control"),
                              {QString::fromLatin1(command), QString::number(m_process->processId())});
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    bool m_profiled = false;
};

// Totals for one remote method, summed from the screen's call log.
struct MethodFigures {
    int calls = 0;
    double seconds = 0;
};

// Resident memory of this process in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The second field is the number of resident pages. With pages of 4096 bytes, 25600 of them
    // give 100 MiB.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// What one linking run gave. ok says that Post returned without an exception and no unexpected
// dialog came up; whether every item was linked is for the caller to check against linked.
struct Outcome {
    bool ok = false;
    double residentMiB = 0;
    int linked = 0;
    int calls = 0;
    int commits = 0; // calls that wrote
    double serverSeconds = 0;
    double seconds = 0;
    QMap<QString, MethodFigures> methods;
};

// Opens the screen on the seeded adjustment and saves a new line for the account, answering
// yes to the offer and confirming the whole year: the replication links every item.
Outcome linkAll(const BenchServer& server, benchmark::State& state)
{
    Outcome out;
    // The settings are reset here and again at the end, so no run inherits the port of an earlier
    // server. They are filled in before the screen is created.
    HostSettings::reset();
    HostSettings::setEmprProc(QStringLiteral("01"));
    HostSettings::setWebURL(QStringLiteral("127.0.0.1"));
    HostSettings::setWebPort(server.port());
    classlib::ScriptedDialogs dialogs;
    Cli_fsc41500_Initialization();
    CriaLalurA();
    TfrmLalurA* f = frmLalurA;
    // The conditions run in order and stop at the first failure: the form exists, the grid takes
    // the focus, the seeded row is found, the form page opens. Otherwise ok stays false.
    if (f && f->SetFocusedControl(f->dbgPadrao) && f->cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), kAdjustment)
        && f->pgcPadrao->SelectTab(f->tshFormulario->PageIndex())) {
        f->cdsLancParteA->Edit();
        f->cdsContasLancParteA->Insert();
        f->cdsContasLancParteACDCONTCTBL->SetAsString(kAccount);
        // Both answers are queued before Post, because Post does not return until the dialogs it
        // raises have been answered.
        dialogs.expectMessage(classlib::mrYes, QStringLiteral("automaticamente"));
        dialogs.expectModal([](QWidget*) {
            const int year = QDate::currentDate().year();
            frmLancamentos->depDataIni->SetQDate(QDate(year, 1, 1));
            frmLancamentos->depDataFin->SetQDate(QDate(year, 12, 31));
            frmLancamentos->sbtConfirma->click();
            return classlib::mrOk;
        });
        // Logging starts from an empty log just before the save, so the calls that opened the
        // screen are not counted.
        f->netLalurA->LogCalls = true;
        f->netLalurA->clearCallLog();

        server.profile("-z");
        const double residentBefore = residentMiB();
        QElapsedTimer clock;
        // The caller hands over with the timer paused. It runs only around Post, and the separate
        // clock measures the same stretch for the shares worked out later.
        state.ResumeTiming();
        clock.start();
        try {
            f->cdsContasLancParteA->Post();
            out.ok = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "link: %s\n", e.what());
        }
        out.seconds = clock.nsecsElapsed() / 1e9;
        // Timing stops before the profile is dumped and the log is added up.
        state.PauseTiming();
        server.profile("-d");
        out.residentMiB = residentMiB() - residentBefore;

        for (const rpc::CallLogEntry& c : f->netLalurA->callLog()) {
            out.serverSeconds += c.microseconds / 1e6;
            const server::RemoteMethod* method = server::remoteMethods::find(c.method);
            // A method missing from the table still counts as a call, but not as a commit.
            out.commits += method && method->effect == server::Effect::Writes ? 1 : 0;
            MethodFigures& m = out.methods[c.method];
            ++m.calls;
            m.seconds += c.microseconds / 1e6;
        }
        out.calls = int(f->netLalurA->callLog().size());
        out.linked = f->cdsLancCont->RecordCount();
        // A dialog nobody scripted fails the run even if Post succeeded, since its answer may have
        // changed what was linked.
        if (!dialogs.unexpected().isEmpty()) {
            std::fprintf(stderr, "unexpected dialogs: %s\n", qPrintable(dialogs.unexpected().join(u'\n')));
            out.ok = false;
        }
    } else {
        std::fprintf(stderr, "the screen did not open the seeded adjustment\n");
    }
    // The clean-up also runs when the screen did not open; deleting a null form does nothing.
    delete frmLalurA;
    Cli_fsc41500_Finalization();
    HostSettings::reset();
    return out;
}

// Seconds for one round trip and one commit; -1 marks a measurement that failed.
struct Floor {
    double roundTrip = 0;
    double commit = 0;
};

// A round trip between two plain sockets on loopback and a one-row commit of the same
// database and durability, measured with none of our code (bench/Floors.h).
Floor measureFloor(const QString& sync)
{
    // The server and its one connection live as long as the process, so the figure holds no
    // connection set-up. If the connection failed, the first send fails and roundTrip becomes -1.
    static floors::EchoServer echo;
    static const int fd = echo.connect();
    Floor f;
    f.roundTrip = floors::secondsEach(2000, [] { return floors::echoOnce(fd); });
    if (sync == QLatin1String("postgresql")) {
        static int serial = 0;
        floors::PostgresCommits commits(PrivatePostgres::freshDatabase(QStringLiteral("floor%1").arg(++serial)));
        f.commit = commits.ok() ? floors::secondsEach(500, [&] { return commits.commitOne(); }) : -1;
    } else {
        // Declared before commits, so the database is closed before its directory is removed.
        QTemporaryDir dir;
        const bool full = sync == QLatin1String("full");
        floors::SqliteCommits commits(dir.filePath(QStringLiteral("floor.db")).toStdString(), full);
        // With FULL each commit waits for the log to reach the disk, so fewer repetitions are made
        // than with NORMAL.
        f.commit = commits.ok() ? floors::secondsEach(full ? 100 : 500, [&] { return commits.commitOne(); }) : -1;
    }
    return f;
}

// range(0): items; range(1): 0 runs the server with --sync full (the default), 1 with normal,
// 2 on a private PostgreSQL instead of SQLite.
void BM_AutoLink(benchmark::State& state)
{
    const int items = int(state.range(0));
    const QString sync = state.range(1) == 2   ? QStringLiteral("postgresql")
                         : state.range(1) != 0 ? QStringLiteral("normal")
                                               : QStringLiteral("full");
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration has its own server and database, because linking changes the rows it
        // works on.
        BenchServer server;
        if (!server.start(items, sync)) {
            state.SkipWithError("server or seed failed");
            break;
        }
        benchmark::DoNotOptimize(items);
        // The floor right before and right after the linking, on the same disk and loopback.
        const Floor before = measureFloor(sync);
        const Outcome out = linkAll(server, state);
        const Floor after = measureFloor(sync);
        // A run that linked 998 of 1000 items is an error, not a faster result.
        if (!out.ok || out.linked != items) {
            state.SkipWithError("not every item was linked");
            break;
        }
        state.counters["floor_rtt_s"] = (before.roundTrip + after.roundTrip) / 2;
        state.counters["floor_commit_s"] = (before.commit + after.commit) / 2;
        state.counters["calls"] = out.calls;
        state.counters["commits"] = out.commits;
        state.counters["server_s"] = out.serverSeconds;
        // If the calls took 6 of 8 seconds, the server's share is 0.75 and the screen's is 0.25.
        // The server's part includes the transport, as it is timed from the screen's side.
        state.counters["server_share"] = out.serverSeconds / out.seconds;
        state.counters["screen_share"] = 1.0 - out.serverSeconds / out.seconds;
        state.counters["rss_gain_mib"] = out.residentMiB;
        // The figures per method go to the error output, apart from the benchmark's own report,
        // sorted by name as the map keeps them.
        for (auto it = out.methods.cbegin(); it != out.methods.cend(); ++it) {
            std::fprintf(stderr, "  %-24s %7d calls %9.3f s\n", qPrintable(it.key()), it->calls, it->seconds);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication, which reads the platform when it is constructed. Unlike
    // runWidgetBenchmarks, this replaces a platform the caller has chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // LALUR_BENCH_ITEMS: one size only (a profile of the server takes 300).
    const int only = qEnvironmentVariableIntValue("LALUR_BENCH_ITEMS");
    // An unset or non-numeric variable reads as 0, which selects the full list.
    const std::vector<int64_t> sizes = only > 0 ? std::vector<int64_t>{only} : std::vector<int64_t>{1000, 3000, 10000};
    // Three sizes by two modes make six runs. One iteration each, as an iteration includes a whole
    // server start and seed. Real time is used because much of the work happens in the server's
    // process, which this process's CPU time would miss.
    benchmark::RegisterBenchmark("BM_AutoLink", BM_AutoLink)
        ->ArgNames({"items", "sync_normal"})
        ->ArgsProduct({sizes, {0, 1}})
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    // PostgreSQL is registered under the same name with 2 as its second argument, and leaves out
    // the middle size.
    const std::vector<int64_t> postgresSizes = only > 0 ? sizes : std::vector<int64_t>{1000, 10000};
    benchmark::RegisterBenchmark("BM_AutoLink", BM_AutoLink)
        ->ArgNames({"items", "sync_normal"})
        ->ArgsProduct({postgresSizes, {2}})
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    return runBenchmarks(argc, argv);
}
