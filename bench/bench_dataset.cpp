// Record-set costs that the screens pay on every save and every walk: copying Data into a
// mirror set, walking all rows, a five-field Locate; and the paths that make them cheap: a
// mirror catching up with one insert, and a Locate through an index.
#include "ClientDataSet.h"

#include <benchmark/benchmark.h>

using namespace classlib;

namespace {

TFieldDefs fields()
{
    return {{QStringLiteral("CDEMPRESA"), TFieldType::String, 2},
            {QStringLiteral("DTLANCAMENT"), TFieldType::DateTime, 0},
            {QStringLiteral("CDLANCAMENT"), TFieldType::String, 10},
            {QStringLiteral("DSLANCAMENT"), TFieldType::String, 1000},
            {QStringLiteral("IDTIPOLANC"), TFieldType::String, 1},
            {QStringLiteral("VRLANCAMENT"), TFieldType::Float, 0},
            {QStringLiteral("NRSEQLALURA"), TFieldType::Float, 0}};
}

TDataPacket makePacket(int n)
{
    QVector<TRow> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        rows.append(TRow{QStringLiteral("01"), 45000.0 + i / 10, QStringLiteral("C%1").arg(i % 500),
                         QStringLiteral("Descrição do lançamento %1").arg(i), QStringLiteral("A"), i * 1.5,
                         static_cast<double>(i)});
    }
    return TDataPacket(fields(), rows);
}

void openWith(TClientDataSet& ds, const TDataPacket& packet)
{
    for (const TFieldDef& f : packet.fields()) {
        ds.AddField(f.name, f.type, f.size);
    }
    ds.SetIndexFieldNames(QStringLiteral("DTLANCAMENT;CDLANCAMENT"));
    ds.SetData(packet);
}

// A posted working set copied into its mirror, then the mirror walked as the screen does.
void BM_CopyAndWalk(benchmark::State& state)
{
    TClientDataSet work;
    openWith(work, makePacket(static_cast<int>(state.range(0))));
    TClientDataSet mirror;
    for (const TFieldDef& f : work.FieldDefs()) {
        mirror.AddField(f.name, f.type, f.size);
    }
    mirror.CreateDataSet();
    TField* date = mirror.FieldByName(QStringLiteral("DTLANCAMENT"));
    TField* code = mirror.FieldByName(QStringLiteral("CDLANCAMENT"));
    TField* value = mirror.FieldByName(QStringLiteral("VRLANCAMENT"));
    for (auto _ : state) {
        work.Edit();
        work.FieldByName(QStringLiteral("IDTIPOLANC"))->SetAsString(QStringLiteral("E"));
        work.Post();
        mirror.SetData(work.Data());
        double sum = 0;
        mirror.DisableControls();
        for (mirror.First(); !mirror.Eof(); mirror.Next()) {
            sum += date->AsDateTime() + value->AsFloat() + code->AsString().size();
        }
        mirror.EnableControls();
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

// A whole copy: the packet carries no history to catch up from, as one from the server.
void BM_DataCopy(benchmark::State& state)
{
    TClientDataSet work;
    openWith(work, makePacket(static_cast<int>(state.range(0))));
    TClientDataSet mirror;
    for (const TFieldDef& f : work.FieldDefs()) {
        mirror.AddField(f.name, f.type, f.size);
    }
    mirror.CreateDataSet();
    for (auto _ : state) {
        TDataPacket packet = work.Data();
        packet.setOrigin(nullptr);
        mirror.SetData(packet);
        benchmark::DoNotOptimize(mirror.RecordCount());
    }
    state.SetComplexityN(state.range(0));
}

// Finds the last row by five fields, case folded, again and again.
void locateLast(benchmark::State& state, const TLocateOptions& options)
{
    const int n = static_cast<int>(state.range(0));
    TClientDataSet ds;
    openWith(ds, makePacket(n));
    ds.Last();
    const TRow target = ds.Data().rows().last();
    const QVariantList values{target.at(0), target.at(1), target.at(2), target.at(4), target.at(6)};
    for (auto _ : state) {
        ds.First();
        const bool found =
            ds.Locate(QStringLiteral("CDEMPRESA;DTLANCAMENT;CDLANCAMENT;IDTIPOLANC;NRSEQLALURA"), values, options);
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(n);
}

// After the first search the set keeps an index for the key list.
void BM_Locate5(benchmark::State& state)
{
    locateLast(state, {TLocateOption::CaseInsensitive});
}

// The same search without the index: a prefix search always scans the rows.
void BM_Locate5Scan(benchmark::State& state)
{
    locateLast(state, {TLocateOption::CaseInsensitive, TLocateOption::PartialKey});
}

// One row inserted into the working set and the mirror copied again, then the row deleted and
// the mirror copied again: each copy replays one change instead of taking every row. The set
// keeps its size from iteration to iteration.
void BM_MirrorCopyAfterInsert(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    TClientDataSet work;
    openWith(work, makePacket(n));
    TClientDataSet mirror;
    for (const TFieldDef& f : work.FieldDefs()) {
        mirror.AddField(f.name, f.type, f.size);
    }
    mirror.CreateDataSet();
    mirror.SetFilter(QStringLiteral("NRSEQLALURA = 7"));
    mirror.SetFiltered(true);
    mirror.SetData(work.Data());
    int i = 0;
    for (auto _ : state) {
        work.Insert();
        work.FieldByName(QStringLiteral("DTLANCAMENT"))->SetAsDateTime(45000.0 + (i * 7919) % (n / 10 + 1));
        work.FieldByName(QStringLiteral("CDLANCAMENT"))->SetAsString(QStringLiteral("N%1").arg(i));
        work.FieldByName(QStringLiteral("NRSEQLALURA"))->SetAsFloat(n + i);
        work.Post();
        ++i;
        mirror.SetData(work.Data());
        work.Delete();
        mirror.SetData(work.Data());
        benchmark::DoNotOptimize(mirror.RecordCount());
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_MirrorCopyAfterInsert)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Locate5Scan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_CopyAndWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_Locate5)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK_MAIN();
