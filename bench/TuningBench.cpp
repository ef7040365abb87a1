// The tuning computations on the sampling path and under the cursors, Qt-free:
//  - BM_StepReport: one tick's update of the step-response report (one sample in, the running
//    report out), deep into a noisy, swinging response, with the steady-state and noise windows
//    full and the 2 s mean running;
//  - BM_SampleTimesAppend: keeping one sample's time, with the runs per sample and the bytes a
//    sample costs for a timer with jitter and an occasional late tick;
//  - BM_SampleTimeAt: the time of a sample among those runs;
//  - BM_CursorStats/N: the figures between cursors at the two ends of N points of one series,
//    the mean from the block sums (BM_CursorStats) or by reading every point (BM_CursorStatsScan);
//    bytes_per_point is the store's memory and the sums' together, per point (the store's alone
//    is high at 10^5, where most of its last 64 Ki-point chunk is still empty),
//    sums_bytes_per_point the sums' share.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "CursorStats.h"
#include "SampleTimes.h"
#include "SeriesStore.h"
#include "SeriesSums.h"
#include "StepResponse.h"

namespace {

using namespace pidterm;

constexpr double kTick = 0.2;

// A regulated oven after a step to 80: swinging 0.8 degree about the set point, with noise.
double Oven(double t, std::mt19937& random) {
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    return 80 - 20 * std::exp(-t / 60) + 0.8 * std::sin(t / 15) + noise(random);
}

void BM_StepReport(benchmark::State& state) {
    std::mt19937 random(3);
    StepResponse report;
    std::size_t sample = 0;
    double t = 0;
    report.Add(sample++, t, 60);
    report.Change(sample, t + 0.1, 60, 80);
    for (; sample < 10000; ++sample) {
        t += kTick;
        report.Add(sample, t, Oven(t, random));
    }
    // The samples are made beforehand, so only the report's work is timed.
    std::vector<double> values(1 << 16);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = Oven(t + kTick * static_cast<double>(k), random);
    std::size_t i = 0;
    for (auto _ : state) {
        t += kTick;
        report.Add(sample++, t, values[i++ & (values.size() - 1)]);
        benchmark::DoNotOptimize(report.Current()->steadyState);
    }
}
BENCHMARK(BM_StepReport);

// Ticks of 200 ms with +-5 ms of jitter, and one tick in a thousand 60 ms late, after which
// the timer goes on from there.
std::vector<double> TimerTicks(std::size_t count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> jitter(-0.005, 0.005);
    std::uniform_int_distribution<int> late(0, 999);
    std::vector<double> times(count);
    double schedule = 0;
    for (double& time : times) {
        schedule += kTick + (late(random) == 0 ? 0.06 : 0);
        time = schedule + jitter(random);
    }
    return times;
}

void BM_SampleTimesAppend(benchmark::State& state) {
    const std::vector<double> ticks = TimerTicks(static_cast<std::size_t>(state.range(0)));
    SampleTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        times.Clear();
        state.ResumeTiming();
        for (const double tick : ticks)
            times.Append(tick);
        benchmark::DoNotOptimize(times.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["runs_per_1000_samples"] =
        1000.0 * static_cast<double>(times.RunCount()) / static_cast<double>(times.Size());
    state.counters["bytes_per_sample"] =
        static_cast<double>(times.MemoryBytes()) / static_cast<double>(times.Size());
}
BENCHMARK(BM_SampleTimesAppend)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SampleTimeAt(benchmark::State& state) {
    const std::size_t count = 10'000'000;
    SampleTimes times;
    for (const double tick : TimerTicks(count))
        times.Append(tick);
    std::mt19937 random(8);
    std::uniform_int_distribution<std::size_t> index(0, count - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(times.TimeAt(index(random)));
}
BENCHMARK(BM_SampleTimeAt);

void CursorStatsAtBothEnds(benchmark::State& state, bool withSums) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    std::mt19937 random(13);
    SeriesStore store;
    SampleTimes times;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = kTick * static_cast<double>(i);
        store.Add(static_cast<double>(i), std::round(Oven(t, random) * 16) / 16);
        times.Append(t);
    }
    SeriesSums sums;
    if (withSums) sums.Follow(store);
    const CursorSeries series[] = {{"temperature", &store, withSums ? &sums : nullptr}};
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureBetweenCursors(3, count - 4, times, series));
    const double points = static_cast<double>(count);
    state.counters["bytes_per_point"] =
        static_cast<double>(store.MemoryBytes() + sums.MemoryBytes()) / points;
    state.counters["sums_bytes_per_point"] = static_cast<double>(sums.MemoryBytes()) / points;
}

void BM_CursorStats(benchmark::State& state) {
    CursorStatsAtBothEnds(state, true);
}
void BM_CursorStatsScan(benchmark::State& state) {
    CursorStatsAtBothEnds(state, false);
}
BENCHMARK(BM_CursorStats)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000);
BENCHMARK(BM_CursorStatsScan)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
