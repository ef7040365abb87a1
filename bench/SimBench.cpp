// One simulated hour of regulator-sim's batch mode: 18,000 samples at 5 a second, the regulator
// stepping its law and the oven at 10 Hz. The counter `x_real_time` is simulated seconds per
// second of the benchmark.

#include <benchmark/benchmark.h>

#include "BatchRun.h"

namespace {

using namespace pidterm;

Scenario Hour() {
    Scenario s;
    s.plant.deadTime = 12.0;
    s.plant.sensorLag = 20.0;
    s.plant.noiseSigma = 0.1;
    s.jitterMs = 5.0;
    s.duration = 3600.0;
    s.saves = {{1800.0, {{"SET_T", 80}}}};
    return s;
}

void Run(benchmark::State& state, const BatchOptions& options) {
    const Scenario scenario = Hour();
    std::size_t samples = 0;
    for (auto _ : state) {
        const BatchResult result = RunScenario(scenario, options);
        samples = result.samples.size() + result.recording.size() / 64;
        benchmark::DoNotOptimize(result);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(scenario.duration, benchmark::Counter::kIsIterationInvariantRate);
    benchmark::DoNotOptimize(samples);
}

// The samples in memory, as a test of the tuning computations takes them.
void BM_SimulateHour(benchmark::State& state) {
    Run(state, {.keepSamples = true, .keepRecording = false});
}
BENCHMARK(BM_SimulateHour)->Unit(benchmark::kMillisecond);

// The same hour written as the terminal's recording, as --batch --record does.
void BM_SimulateHourRecorded(benchmark::State& state) {
    Run(state, {.keepSamples = false, .keepRecording = true});
}
BENCHMARK(BM_SimulateHourRecorded)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
