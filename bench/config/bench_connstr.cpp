// Reading connection strings of many items: the overlay of the configuration
// file, the parse of the database layer and the masking of secrets, each on
// 1,000 to 1,000,000 items, to show that the time grows with the length (a
// program, not a test):
//   bench_connstr [--benchmark_filter=...]
#include "config/VarnholtCfg.h"
#include "core/utSecrets.h"
#include "db/VhBackend.h"

#include <benchmark/benchmark.h>

namespace {

// "K0=v0;K1=v1;..." with `items` items; every tenth is a password.
QString ConnectionString(qint64 items, const QString& prefix) {
    QString text;
    text.reserve(items * 12);
    for (qint64 i = 0; i < items; ++i) {
        if (i)
            text += QLatin1Char(';');
        text += (i % 10 == 0 ? QStringLiteral("Password") : prefix) + QString::number(i) +
                QStringLiteral("=v") + QString::number(i);
    }
    return text;
}

void Overlay(benchmark::State& state) {
    const QString original = ConnectionString(state.range(0), QStringLiteral("K"));
    // Half of the overlay's items replace original items, half are new.
    const QString overlay = ConnectionString(state.range(0) / 2, QStringLiteral("K")) + QLatin1Char(';') +
                            ConnectionString(state.range(0) / 2, QStringLiteral("N"));
    for (auto _ : state)
        benchmark::DoNotOptimize(TVarnholtIni::ApplyConnectionStringOverlay(original, overlay));
    state.SetComplexityN(state.range(0));
}

void Parse(benchmark::State& state) {
    const QString text = ConnectionString(state.range(0), QStringLiteral("K"));
    for (auto _ : state)
        benchmark::DoNotOptimize(TVhConnectionString(text).Items().size());
    state.SetComplexityN(state.range(0));
}

void Mask(benchmark::State& state) {
    const QString text = ConnectionString(state.range(0), QStringLiteral("K"));
    for (auto _ : state)
        benchmark::DoNotOptimize(MaskSecrets(text));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(Overlay)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Parse)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Mask)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
