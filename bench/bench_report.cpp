// The detailed register of a large year: 10,000 adjustments, 30,000 account lines and
// 300,000 linked entries, built as a report and written to PDF and to XLSX (target: each
// under 10 s).
#include "BenchMain.h"
#include "PdfOutput.h"
#include "ReportModel.h"
#include "XlsxOutput.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds one large register in memory and times three jobs on it: laying it out as a report, and
// laying it out and writing it as PDF or as XLSX. The register is made on the first call and
// shared read-only from then on; each benchmark fetches it before its loop, so making it is never
// timed. The PDF and XLSX times include building the model, so the model benchmark shows how much
// of them is layout.
const reports::RegisterData& largeRegister()
{
    static const reports::RegisterData data = [] {
        reports::RegisterData r;
        r.companyCode = QStringLiteral("01");
        r.companyName = QStringLiteral("Empresa Demonstração Ltda.");
        r.start = QDate(2026, 1, 1);
        r.end = QDate(2026, 12, 31);
        r.tax = QStringLiteral("I");
        const char* kinds[] = {"A", "E", "P"};
        for (int a = 0; a < 10000; ++a) {
            reports::Adjustment adj;
            // 2026 has 365 days, so the dates wrap round without leaving the period.
            adj.date = r.start.addDays(a % 365);
            adj.code = QStringLiteral("2.%1").arg(a % 90, 2, 10, QLatin1Char('0'));
            adj.description = QStringLiteral("Despesas não dedutíveis na apuração do lucro real %1").arg(a);
            adj.kind = QString::fromLatin1(kinds[a % 3]);
            adj.relationship = QStringLiteral("3");
            adj.history = QStringLiteral("Ajuste do período conforme memória de cálculo %1").arg(a);
            adj.partBAccount = QStringLiteral("9.9.1.01.%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
            double total = 0;
            for (int l = 0; l < 3; ++l) {
                reports::AccountLine line;
                line.code = QStringLiteral("4.1.1.%1.%2")
                                .arg(l + 1, 2, 10, QLatin1Char('0'))
                                .arg(a % 10000, 4, 10, QLatin1Char('0'));
                line.name = QStringLiteral("Despesas diversas %1").arg(l + 1);
                line.side = QStringLiteral("D");
                double sum = 0;
                // Amounts are multiples of 0.25, which a double holds exactly, so the sums carry
                // no rounding error. For a = 0 the ten entries run from 100.00 to 111.25 and add
                // up to 1056.25.
                for (int e = 0; e < 10; ++e) {
                    reports::LinkedEntry entry;
                    // Entries step back a day at a time from the adjustment, so those of early
                    // January fall in the year before.
                    entry.date = adj.date.addDays(-e);
                    // Runs from 100000 to 399999 without a repeat, always six digits.
                    entry.number = QString::number(100000 + a * 30 + l * 10 + e);
                    entry.item = QString::number(e % 3 + 1);
                    entry.history =
                        QStringLiteral("Pagamento de despesa conforme nota fiscal %1").arg(a * 30 + l * 10 + e);
                    entry.amount = 100.0 + (a + e) % 900 + 0.25 * e;
                    entry.side = QStringLiteral("DB");
                    sum -= entry.amount;
                    line.entries.append(entry);
                }
                // Set before the line is appended, because append stores a copy and a later change
                // would not reach it.
                line.amount = sum;
                total += sum;
                adj.lines.append(line);
            }
            // Lines hold debits as negative sums; the adjustment turns the sign round. For a = 0
            // three lines of -1056.25 give 3168.75.
            adj.amount = -total;
            r.adjustments.append(adj);
        }
        return r;
    }();
    return data;
}

void BM_ReportModel10000(benchmark::State& state)
{
    const reports::ReportLayout layout;
    const reports::RegisterData& data = largeRegister();
    for (auto _ : state) {
        const auto m = reports::ReportModel::build(data, reports::ReportKind::Detailed, layout);
        benchmark::DoNotOptimize(m.pages().size());
        state.counters["pages"] = double(m.pages().size());
        state.counters["rows"] = double(m.rows().size());
    }
}
// A single pass, so the figure is one sample and not an average.
BENCHMARK(BM_ReportModel10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportPdf10000(benchmark::State& state)
{
    const reports::ReportLayout layout;
    const reports::RegisterData& data = largeRegister();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista-b.pdf"));
    for (auto _ : state) {
        const auto m = reports::ReportModel::build(data, reports::ReportKind::Detailed, layout);
        // The layout used to build the model is passed on to the writer as well; writeXlsx takes
        // none.
        if (!reports::writePdf(m, layout, path, nullptr)) {
            state.SkipWithError("PDF not written");
        }
    }
    // Read while dir still exists, since its destructor removes the file.
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_ReportPdf10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportXlsx10000(benchmark::State& state)
{
    const reports::ReportLayout layout;
    const reports::RegisterData& data = largeRegister();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registro.xlsx"));
    for (auto _ : state) {
        const auto m = reports::ReportModel::build(data, reports::ReportKind::Detailed, layout);
        if (!reports::writeXlsx(m, path, nullptr)) {
            state.SkipWithError("XLSX not written");
        }
    }
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_ReportXlsx10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
