// One sample through the alarms with every condition on, as each tick of a live run takes it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "AlarmMonitor.h"
#include "StepResponse.h"

namespace pidterm {
namespace {

AlarmSettings EveryCondition() {
    AlarmSettings settings;
    settings.above = {true, 250};
    settings.below = {true, 20};
    settings.margin = 3;
    settings.away = {true, 60};
    settings.rate = {true, 10, 30};
    settings.notReaching = {true, 600};
    settings.noSample = {true, 10};
    settings.recordingStopped = true;
    settings.sound = true;
    return settings;
}

// A settled oven at 60 with noise, its step report running: the windows full, nothing raised,
// so every condition is judged in full on each sample.
void BM_AlarmSample(benchmark::State& state) {
    AlarmMonitor monitor(EveryCondition());
    StepResponse steps;
    steps.Change(0, 0, 20, 60);
    double t = 0;
    std::size_t sample = 0;
    const auto temperature = [](double time) {
        return 60 - 40 * std::exp(-time / 30) + 0.05 * std::sin(time * 7.3);
    };
    for (; t < 600; t += 0.2) {
        steps.Add(sample++, t, temperature(t));
        monitor.Sample({t, temperature(t), 60.0, steps.Current()});
    }
    const StepReport* report = steps.Current();
    for (auto _ : state) {
        const double value = temperature(t);
        benchmark::DoNotOptimize(monitor.Sample({t, value, 60.0, report}));
        t += 0.2;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlarmSample);

}  // namespace
}  // namespace pidterm

BENCHMARK_MAIN();
