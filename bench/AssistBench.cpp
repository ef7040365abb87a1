// The tuning assistant's identification, Qt-free:
//  - BM_FitStep: the oven fitted from a 10-minute step (3,000 samples at 0.2 s) with the dead
//    times 0 to 60 s tried, one lag and two, from a closed-form first-order oven with noise.
//  - BM_AnalyseStep: what "Tune from this step" and --tune do on a 10-minute step of an oven
//    regulated at L/T 0.05 (the SIMC tc search at its longest on the ovens tried): the law read,
//    the fit, the three rules' predictions with their noisy runs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "OvenFit.h"
#include "SimulatedRun.h"
#include "TuningAssistant.h"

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

}  // namespace

BENCHMARK_MAIN();
