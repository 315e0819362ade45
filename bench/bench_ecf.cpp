// Block M of a large register (10,000 adjustments, 30,000 account lines, 300,000 linked
// entries) on SQLite: the export and the check, beside the raw SELECT of the same rows.
#include "BenchMain.h"
#include "BlockMExport.h"
#include "BlockWriter.h"
#include "Database.h"
#include "FindingsFormat.h"
#include "Schema.h"
#include "Values.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Fills a temporary SQLite database with one generated year of adjustments, then times three ways
// of reading it: a full export, a full check, and plain SELECTs as the yardstick. main runs
// generate once, and its connection is gone before a benchmark starts. The benchmarks share just
// the path in g_database: export and check receive it through selection, while the raw SELECT
// opens a connection of its own. The rows follow fixed formulas with no random numbers, so
// separate runs measure the same data.
constexpr int kYear = 2025;
constexpr int kAdjustments = 10000;
constexpr int kLinesEach = 3;
constexpr int kEntriesEach = 10;
QString g_database;

// The first character sets the kind: codes starting with 3 are stored as E, the rest as A. There
// are 11 codes, an odd number, so picking the code by i % 11 and the tax by i % 2 reaches all 22
// pairs, each with its row in TABELAPADRAO.
const char* const kCodes[] = {"2.02", "2.03", "2.04", "2.05", "2.06", "2.07", "2.08", "2.12", "3.01", "3.02", "3.06"};
// The order matters: generate takes indexes 0 to 5 for additions and 6 to 7 for exclusions, so a
// new account also means changing the 6 and the 2 there.
const char* const kAccounts[] = {"4.1.1.01.0004", "4.1.1.01.0005", "4.1.1.01.0006", "4.1.1.01.0007",
                                 "4.1.1.01.0009", "4.1.1.01.0012", "3.1.1.01.0003", "3.1.1.01.0004"};

// Every adjustment of relationship 2 with three lines of ten entries each, all consistent:
// what a company with a heavy year keeps.
void generate(server::Database& db)
{
    server::Schema::upgrade(db);
    // One transaction spans about 350,000 statements; without it SQLite would commit each of them
    // separately.
    server::Transaction t(db, true);
    db.run(QStringLiteral("INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA) VALUES ('01', 'Empresa de Medição')"));
    int line = 0;
    for (const char* tax : {"I", "C"}) {
        for (const char* code : kCodes) {
            db.run(QStringLiteral("INSERT INTO TABELAPADRAO (IDTRIBUTO, LINHA, CDLANCAMENT, DSLANCAMENT, DTINICIO, "
                                  "IDTIPOLANC) VALUES (?, ?, ?, ?, '01/01/2014', ?)"),
                   {QString::fromLatin1(tax), double(++line), QString::fromLatin1(code),
                    QStringLiteral("Linha %1").arg(QLatin1String(code)),
                    code[0] == '3' ? QStringLiteral("E") : QStringLiteral("A")});
        }
    }
    const double jan1 = server::values::daysOf(QDate(kYear, 1, 1));
    double nrLine = 0;
    double nrEntry = 0;
    int posting = 0;
    for (int i = 0; i < kAdjustments; ++i) {
        const double nr = i + 1;
        // 7 and 365 share no factor, so the dates visit each day of the year before repeating, and
        // never leave the year.
        const double date = jan1 + (i * 7) % 365;
        const char* code = kCodes[i % std::size(kCodes)];
        const bool exclusion = code[0] == '3';
        // The amount goes in as 0 because it is known only after the lines below are summed; the
        // UPDATE that ends the pass fills it in.
        db.run(QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, "
                              "IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, NRSEQLALURA) "
                              "VALUES ('01', ?, ?, 'Linha', ?, '2', ?, 0, NULL, ?, ?)"),
               {date, QString::fromLatin1(code), exclusion ? QStringLiteral("E") : QStringLiteral("A"),
                QStringLiteral("Ajuste de medição número %1").arg(i), i % 2 ? QStringLiteral("C") : QStringLiteral("I"),
                nr});
        qint64 total = 0;
        for (int l = 0; l < kLinesEach; ++l) {
            // Runs on across adjustments without a reset, since entries find their line by this
            // number alone. The account would not do: for i = 8, an exclusion, the three lines
            // take account indexes 6, 7 and 6.
            ++nrLine;
            // An exclusion rests on revenue credits, an addition on expense debits.
            const QString account = QString::fromLatin1(kAccounts[(exclusion ? 6 : 0) + (i + l) % (exclusion ? 2 : 6)]);
            const char* side = exclusion ? "CR" : "DB";
            qint64 cents[kEntriesEach];
            qint64 sum = 0;
            // Whole cents keep the line and adjustment totals free of rounding drift. For i = 0
            // the first line gets 1000, 1003 up to 1027, together 10135; the other two give 10205
            // and 10275, so the adjustment ends at 306.15.
            for (int e = 0; e < kEntriesEach; ++e) {
                cents[e] = 1000 + (i * 31 + l * 7 + e * 3) % 5000;
                sum += cents[e];
            }
            // The line carries the sign, negative for a debit, while its entries stay positive and
            // show their direction by DB or CR.
            db.run(QStringLiteral("INSERT INTO CONTASLANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, CDCONTCTBL, "
                                  "NMCONTCTBL, VRCDCONTCTBL, ID, NRSEQLALURA, NRSEQCONTLALURA) "
                                  "VALUES ('01', ?, ?, ?, 'Conta', ?, ?, ?, ?)"),
                   {date, QString::fromLatin1(code), account, (exclusion ? sum : -sum) / 100.0,
                    exclusion ? QStringLiteral("C") : QStringLiteral("D"), nr, nrLine});
            for (int e = 0; e < kEntriesEach; ++e) {
                // A braced list is evaluated left to right, so the number column raises posting
                // first and the text after it shows the same value.
                db.run(QStringLiteral("INSERT INTO LANCCONTLALUR (CDEMPRESA, CDCONTCTBL, DTLANCCONT, NRLANCCONT, "
                                      "NRSEQLANC, DSHISTLANC, VRLANCAMENT, ID, NRSEQCONTLALURA, NRSEQLANCLALURA) "
                                      "VALUES ('01', ?, ?, ?, '1', ?, ?, ?, ?, ?)"),
                       {account, date, QStringLiteral("%1").arg(++posting, 8, 10, QLatin1Char('0')),
                        QStringLiteral("Partida %1 do razão").arg(posting), cents[e] / 100.0, QString::fromLatin1(side),
                        nrLine, ++nrEntry});
            }
            total += sum;
        }
        db.run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = ? WHERE NRSEQLALURA = ?"), {total / 100.0, nr});
    }
    t.commit();
}

ecf::RegisterSelection selection()
{
    ecf::RegisterSelection s;
    s.database = g_database;
    s.company = QStringLiteral("01");
    s.year = kYear;
    return s;
}

// ru_maxrss is in kilobytes on Linux and is the high-water mark of the whole process. It includes
// generating the data and earlier benchmarks, so a later figure can never be lower than one before
// it.
void peak(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// What `lalur-ecf export` does: read, build, check, write the file.
void BM_EcfExport(benchmark::State& state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        // Built inside the loop so that each pass pays for reading and building, not just for
        // writing the text.
        const ecf::BlockMExport run(selection(), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart());
        const QByteArray file = run.file();
        bytes = file.size();
        benchmark::DoNotOptimize(file.constData());
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
    peak(state);
    state.SetLabel("anchor:BM_EcfRawSelect");
}

// What `lalur-ecf check` does: read, build, check, format the findings.
void BM_EcfCheck(benchmark::State& state)
{
    for (auto _ : state) {
        // Quarterly here but annual in the export, so the two times differ by more than their
        // output.
        const ecf::BlockMExport run(selection(), ecf::PeriodKind::Quarterly, ecf::AccountNatures::usualChart());
        const QString text = ecf::findingsFormat::text(run.findings());
        benchmark::DoNotOptimize(text.constData());
    }
    peak(state);
    state.SetLabel("anchor:BM_EcfRawSelect");
}

// The anchor: the same rows selected and every value fetched, nothing built.
void BM_EcfRawSelect(benchmark::State& state)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    db.setDatabaseName(g_database);
    // Connection options take effect only when set before open.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.open();
    const QStringList sqls{
        QStringLiteral(
            "SELECT a.NRSEQLALURA, a.IDTRIBUTO, a.DTLANCAMENT, a.CDLANCAMENT, a.DSLANCAMENT, a.IDTIPOLANC, "
            "a.IDRELACAO, a.DSHISTLANC, a.VRLANCAMENT, a.CDCONTCTBLB FROM LANCPARTEA a WHERE a.CDEMPRESA = '01'"),
        QStringLiteral(
            "SELECT l.NRSEQLALURA, l.NRSEQCONTLALURA, l.CDCONTCTBL, l.NMCONTCTBL, l.VRCDCONTCTBL, l.ID "
            "FROM CONTASLANCPARTEA l JOIN LANCPARTEA a ON a.NRSEQLALURA = l.NRSEQLALURA WHERE a.CDEMPRESA = '01'"),
        QStringLiteral("SELECT e.NRSEQCONTLALURA, e.NRSEQLANCLALURA, e.DTLANCCONT, e.NRLANCCONT, e.NRSEQLANC, "
                       "e.DSHISTLANC, e.VRLANCAMENT, e.ID FROM LANCCONTLALUR e JOIN CONTASLANCPARTEA l ON "
                       "l.NRSEQCONTLALURA = e.NRSEQCONTLALURA JOIN LANCPARTEA a ON a.NRSEQLALURA = l.NRSEQLALURA "
                       "WHERE a.CDEMPRESA = '01'"),
    };
    qint64 values = 0;
    for (auto _ : state) {
        for (const QString& sql : sqls) {
            QSqlQuery q(db);
            // Set before exec, it spares Qt from caching rows already passed, which would add to
            // the yardstick's cost.
            q.setForwardOnly(true);
            q.exec(sql);
            const int columns = q.record().count();
            while (q.next()) {
                for (int c = 0; c < columns; ++c) {
                    benchmark::DoNotOptimize(q.value(c));
                    ++values;
                }
            }
        }
    }
    // Per pass: 10,000 rows of 10 columns, 30,000 of 6 and 300,000 of 8, or 2,680,000 values.
    state.counters["values"] = double(values) / double(state.iterations());
    db.close();
    // removeDatabase wants no QSqlDatabase object left on the connection, so the handle is emptied
    // first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    state.SetLabel("anchor");
}

} // namespace

BENCHMARK(BM_EcfExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EcfCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EcfRawSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_database = dir.filePath(QStringLiteral("ecf-bench.db"));
    {
        // The inner block ends this connection before timing starts; dir outlives the benchmarks
        // and deletes the database on return.
        server::Database db(server::DatabaseSettings{g_database, false});
        generate(db);
    }
    return runBenchmarks(argc, argv);
}
