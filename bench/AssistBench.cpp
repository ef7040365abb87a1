// The tuning assistant's identification, Qt-free:
//  - BM_FitStep: the oven fitted from a 10-minute step (3,000 samples at 0.2 s) with the dead
//    times 0 to 60 s tried, one lag and two, from a closed-form first-order oven with noise.
//  - BM_AnalyseStep: what "Tune from this step" and --tune do on a 10-minute step of an oven
//    regulated at L/T 0.05 (the SIMC tc search at its longest on the ovens tried): the law read,
//    the fit, the three rules' predictions with their noisy runs.
//  - BM_AnalyseLongRun: the same on a step sampled for 10^6 samples (55 hours at 0.2 s): the
//    time, the heap's peak above what it held before (`peak MB`, every malloc counted, Eigen's
//    included) and the errors of K and T against the simulated oven's.
//  - BM_SnapshotShownRun/N: what "Tune from this step…" does on the GUI thread: the snapshot of
//    the run the graphs hold (N samples, their timeline and four stores).
//  - BM_CopyShownRun/N: what the analysis's thread then copies of it: the change's window.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "FakeRunClock.h"
#include "OvenFit.h"
#include "SeriesStore.h"
#include "SimulatedRun.h"
#include "TimelineSamples.h"
#include "TuningAssistant.h"

// The heap's bytes in use and their peak, counted by replacing glibc's allocation functions:
// Eigen allocates with malloc, not operator new, and malloc's statistics give no peak.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void* Counted(void* p) {
    if (p == nullptr) return p;
    const long long now = g_inUse.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Uncounted(void* p) {
    if (p != nullptr) g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    return Counted(__libc_malloc(size));
}
void* calloc(std::size_t n, std::size_t size) {
    return Counted(__libc_calloc(n, size));
}
void* realloc(void* p, std::size_t size) {
    Uncounted(p);
    return Counted(__libc_realloc(p, size));
}
void free(void* p) {
    Uncounted(p);
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size) {
    *p = Counted(__libc_memalign(alignment, size));
    return *p != nullptr ? 0 : 12;  // ENOMEM
}
}

namespace {

using namespace pidterm;

void BM_FitStep(benchmark::State& state) {
    constexpr double kPeriod = 0.2;
    constexpr double kGain = 0.12, kLag = 60, kDeadTime = 8, kAmbient = 22;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 0.1);
    std::vector<double> output, temperature;
    for (int k = 0; k < 3000; ++k) {
        const double t = k * kPeriod;
        // Full output from 20 s on, 480 counts from 200 s on; the oven at rest under 300 before.
        output.push_back(t < 20 ? 300 : t < 200 ? 1000 : 480);
        double y = kAmbient + kGain * 300;
        if (t > 20 + kDeadTime) y += kGain * 700 * (1 - std::exp(-(t - 20 - kDeadTime) / kLag));
        if (t > 200 + kDeadTime) y -= kGain * 520 * (1 - std::exp(-(t - 200 - kDeadTime) / kLag));
        temperature.push_back(std::round((y + noise(random)) * 16) / 16);
    }
    for (auto _ : state) {
        const OvenFit fit = FitOven(output, temperature, kPeriod, {60});
        benchmark::DoNotOptimize(fit.firstOrder.model.gain);
    }
    state.SetLabel("3000 samples, dead times 0-60 s");
}
BENCHMARK(BM_FitStep)->Unit(benchmark::kMillisecond);

void BM_AnalyseStep(benchmark::State& state) {
    test::RunPlan plan;
    plan.oven.deadTime = 3;
    plan.oven.noise = 0.05;
    plan.settings.range = 30;
    const RunSamples run = test::SimulateRun(plan);
    const StepSpan step = StepsOf(run).at(0);
    for (auto _ : state) {
        const TuningAnalysis a = AnalyseStep(run, step);
        benchmark::DoNotOptimize(a.suggestions.size());
    }
    state.SetLabel("3,300 samples, L/T 0.05");
}
BENCHMARK(BM_AnalyseStep)->Unit(benchmark::kMillisecond);

void BM_AnalyseLongRun(benchmark::State& state) {
    test::RunPlan plan;
    plan.oven.deadTime = 8;
    plan.oven.noise = 0.05;
    // With a derivative: between samples it acts on the readings' noise, so that the output is
    // not quite held, which a long fit averages into the gain.
    plan.settings = test::RunPlan::Settings(50, 2, 20);
    // 10^6 samples at 0.2 s, 60 s of them before the change.
    plan.after = 200'000 - plan.before;
    const RunSamples run = test::SimulateRun(plan);
    const StepSpan step = StepsOf(run).at(0);
    double peakMegabytes = 0;
    TuningAnalysis a;
    for (auto _ : state) {
        const long long before = g_inUse.load();
        g_peak.store(before);
        a = AnalyseStep(run, step);
        peakMegabytes = static_cast<double>(g_peak.load() - before) / 1e6;
        benchmark::DoNotOptimize(a.suggestions.size());
    }
    const OvenModel& m = a.fit.Chosen().model;
    state.counters["peak MB"] = peakMegabytes;
    state.counters["K error %"] = 100 * (m.gain / plan.oven.gain - 1);
    state.counters["T error %"] = 100 * (m.lag / plan.oven.lag - 1);
    state.SetLabel(std::to_string(run.Size()) + " samples" +
                   (a.refusal.empty() ? "" : ", refused: " + a.refusal));
}
BENCHMARK(BM_AnalyseLongRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// The run the graphs hold, N samples of a step answered, as the sampling feeds them.
struct ShownRun {
    explicit ShownRun(std::size_t samples) {
        test::RunPlan plan;
        plan.after = static_cast<double>(samples) * 0.2 - plan.before;
        const RunSamples run = test::SimulateRun(plan);
        for (std::size_t k = 0; k < run.Size(); ++k) {
            clock.now = run.seconds[k];
            timeline.AddSample(run.temperature[k]);
            const auto x = static_cast<double>(k);
            t.Add(x, run.temperature[k]);
            p.Add(x, run.proportional[k]);
            i.Add(x, run.integral[k]);
            d.Add(x, run.differential[k]);
        }
    }
    RunColumns Columns() const { return {t, p, i, d}; }

    test::FakeRunClock clock;
    RunTimeline timeline{clock};
    SeriesStore t, p, i, d;
};

void BM_SnapshotShownRun(benchmark::State& state) {
    const ShownRun shown(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const RunSnapshot snapshot = SnapshotOf(shown.timeline, shown.Columns());
        benchmark::DoNotOptimize(snapshot.Size());
    }
}
BENCHMARK(BM_SnapshotShownRun)->Arg(3'300)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_CopyShownRun(benchmark::State& state) {
    const ShownRun shown(static_cast<std::size_t>(state.range(0)));
    const RunSnapshot snapshot = SnapshotOf(shown.timeline, shown.Columns());
    for (auto _ : state) {
        const RunSamples copy = SamplesOf(snapshot, StepWindow(snapshot, std::nullopt));
        benchmark::DoNotOptimize(copy.Size());
    }
}
BENCHMARK(BM_CopyShownRun)->Arg(3'300)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
