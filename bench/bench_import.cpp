// Import of a 20,000-line standard table: read the file, check and store every line in the
// dialog's record set, send it with setTabelas and have the server store it.
#include "BenchMain.h"
#include "Cli_fsc41510.h"
#include "ClientDataSet.h"
#include "ImportFile.h"
#include "NetConnection.h"
#include "TestServer.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Generates a table file and times its import twice: once through to the server's store, once
// stopping after the dialog's check. Both benchmarks write the file and set up the dialog before
// the loop, so neither is timed. The gap between the two results is roughly the cost of sending
// and storing. An empty path comes back if the file can't be created.
QString writeSample(const QTemporaryDir& dir, int lines)
{
    const QString path = dir.filePath(QStringLiteral("M300A_20000.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return {};
    }
    f.write("CODIGO|DESCRICAO|DT_INI|DT_FIN|ORDEM|TIPO|COD_PAI|NIVEL|FORMULA|TIPO_LANC\n");
    const char* kinds = "AEPLR";
    for (int i = 1; i <= lines; ++i) {
        const QString line =
            QStringLiteral("%1.%2|Adição ou exclusão nº %3 - provisão não dedutível de período anterior|"
                           "01012014|%4|S|%5|%6|2|L%3 + L%7|%8\n")
                .arg(i / 100)
                .arg(i % 100, 2, 10, QLatin1Char('0'))
                .arg(i)
                .arg(i % 7 == 0 ? QStringLiteral("31122025") : QString())
                .arg(i % 3)
                .arg(i / 100)
                .arg(i + 1)
                .arg(QLatin1Char(kinds[i % 5]));
        f.write(line.toUtf8());
    }
    // Leaving the function destroys f, which flushes and closes the file before anyone reads it.
    return path;
}

void BM_Import20000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeSample(dir, int(state.range(0)));
    testsupport::TestServer server;
    server.start(false);
    rpc::TNetConnection net;
    net.ServerName = QStringLiteral("FSC41500.rdmLalurA");
    net.Host = QStringLiteral("127.0.0.1");
    net.Port = server.port();
    TfrmImportacao dialog;
    dialog.FormCreate(&dialog);

    for (auto _ : state) {
        ImportFile file;
        QString problem;
        if (!file.load(path) || !dialog.CarregaLinhas(file, problem)) {
            // SkipWithError does not leave a range loop by itself, hence the break.
            state.SkipWithError("the file was refused");
            break;
        }
        net.call(QStringLiteral("setTabelas"), {QVariant::fromValue(dialog.cdsM300->Data()), QStringLiteral("0")});
    }
    state.counters["lines"] = double(state.range(0));
}
// Wall time includes waiting for the server, which this thread's CPU time would miss.
BENCHMARK(BM_Import20000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndCheckOnly(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeSample(dir, int(state.range(0)));
    TfrmImportacao dialog;
    dialog.FormCreate(&dialog);
    for (auto _ : state) {
        ImportFile file;
        file.load(path);
        QString problem;
        benchmark::DoNotOptimize(dialog.CarregaLinhas(file, problem));
    }
}
BENCHMARK(BM_ReadAndCheckOnly)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
