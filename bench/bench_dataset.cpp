// Record-set costs that the screens pay on every save and every walk: copying Data into a
// mirror set, walking all rows, and a five-field Locate.
#include "ClientDataSet.h"

#include <benchmark/benchmark.h>

using namespace classlib;

namespace {

TFieldDefs fields() {
    return {{QStringLiteral("CDEMPRESA"), TFieldType::String, 2},
            {QStringLiteral("DTLANCAMENT"), TFieldType::DateTime, 0},
            {QStringLiteral("CDLANCAMENT"), TFieldType::String, 10},
            {QStringLiteral("DSLANCAMENT"), TFieldType::String, 1000},
            {QStringLiteral("IDTIPOLANC"), TFieldType::String, 1},
            {QStringLiteral("VRLANCAMENT"), TFieldType::Float, 0},
            {QStringLiteral("NRSEQLALURA"), TFieldType::Float, 0}};
}

TDataPacket makePacket(int n) {
    QVector<TRow> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        rows.append(TRow{QStringLiteral("01"), 45000.0 + i / 10, QStringLiteral("C%1").arg(i % 500),
                         QStringLiteral("Descrição do lançamento %1").arg(i), QStringLiteral("A"), i * 1.5,
                         static_cast<double>(i)});
    }
    return TDataPacket(fields(), rows);
}

void openWith(TClientDataSet& ds, const TDataPacket& packet) {
    for (const TFieldDef& f : packet.fields()) {
        ds.AddField(f.name, f.type, f.size);
    }
    ds.SetIndexFieldNames(QStringLiteral("DTLANCAMENT;CDLANCAMENT"));
    ds.SetData(packet);
}

// A posted working set copied into its mirror, then the mirror walked as the screen does.
void BM_CopyAndWalk(benchmark::State& state) {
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

void BM_DataCopy(benchmark::State& state) {
    TClientDataSet work;
    openWith(work, makePacket(static_cast<int>(state.range(0))));
    TClientDataSet mirror;
    for (const TFieldDef& f : work.FieldDefs()) {
        mirror.AddField(f.name, f.type, f.size);
    }
    mirror.CreateDataSet();
    for (auto _ : state) {
        mirror.SetData(work.Data());
        benchmark::DoNotOptimize(mirror.RecordCount());
    }
    state.SetComplexityN(state.range(0));
}

// Finds the last row by five fields, case folded: the worst case of a linear search.
void BM_Locate5(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TClientDataSet ds;
    openWith(ds, makePacket(n));
    ds.Last();
    const TRow target = ds.Data().rows().last();
    const QVariantList values{target.at(0), target.at(1), target.at(2), target.at(4), target.at(6)};
    for (auto _ : state) {
        ds.First();
        const bool found = ds.Locate(QStringLiteral("CDEMPRESA;DTLANCAMENT;CDLANCAMENT;IDTIPOLANC;NRSEQLALURA"), values,
                                     {TLocateOption::CaseInsensitive});
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_DataCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_CopyAndWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_Locate5)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK_MAIN();
