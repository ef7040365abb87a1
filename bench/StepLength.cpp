// How long the tuning session's step must run before the fit knows the oven:
// scripts/bench-session's companion, for the ovens where a relay autotune gives its gains sooner.
//
// Per scenario and seed the batch session is run as the bench runs it (goal "at most 5 %"); its
// own step (working -> working + step) is then analysed cut short at fractions of the true
// oven's 2 T + L after the change, its fit taken whether or not the analysis refuses so short a
// step, and the first-order fit's K, T and L are held to the true oven's (its first-order
// equivalent for two lags): the 95th percentile over the seeds of each error, L as a share of
// its bound max(0.4 s, 10 %), and the scatter of K, T and L across the seeds (standard deviation
// over the mean); then the same for the step as long as the session ran it (its median length).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "RecordingReader.h"
#include "RecordingSamples.h"
#include "Scenario.h"
#include "ScenarioOven.h"
#include "SessionBatchRun.h"
#include "TuningAssistant.h"
#include "TuningRules.h"

namespace pidterm {
namespace {

constexpr double kFractions[] = {0.25, 0.4, 0.5, 0.65, 0.8, 1.0};
constexpr std::size_t kLengths = std::size(kFractions);

struct Errors {
    std::vector<double> k, t, l;                 // errors: percent, percent, share of L's bound
    std::vector<double> gain, lag, dead;         // the fitted values, for their scatter
    std::vector<double> sigmaK, sigmaT, sigmaL;  // the fit's own standard errors
    int unexplained = 0;
};

struct Rows {
    std::string name;
    double floor = 0;  // the true oven's 2 T + L
    Errors at[kLengths];
    Errors taken;                 // the step as long as the session ran it
    std::vector<double> lengths;  // how long that was, seconds
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

double Percentile95(const std::vector<double>& v) {
    return Percentile(v, 0.95);
}

double Scatter(const std::vector<double>& v) {
    if (v.size() < 2) return NAN;
    double mean = 0, var = 0;
    for (double x : v)
        mean += x / static_cast<double>(v.size());
    for (double x : v)
        var += (x - mean) * (x - mean) / static_cast<double>(v.size());
    return mean > 0 ? 100 * std::sqrt(var) / mean : NAN;
}

// The session's own step of one seed, cut at each fraction of `floor` and fitted.
void Seed(const Scenario& s, const OvenModel& truth, double floor, Rows& rows) {
    const SelfTuneSettings settings = ScenarioSessionSettings(s, SelfTuneGoal::Overshoot5);
    const SessionBatchResult r =
        RunSession(s, settings, {.keepSamples = false, .keepRecording = true});
    RecordingReader reader(s.name);
    reader.Feed(r.run.recording);
    const RecordingLoad load = reader.Finish();
    if (!load.recording) return;
    const RunSamples run = SamplesOf(*load.recording);
    const std::vector<StepSpan> steps = StepsOf(run);
    const auto step = std::find_if(steps.begin(), steps.end(), [&](const StepSpan& x) {
        return x.to == settings.working + settings.step;
    });
    if (step == steps.end()) return;
    TuningOptions options;
    rows.lengths.push_back(run.seconds[step->end - 1] - step->changeSeconds);
    for (std::size_t i = 0; i <= kLengths; ++i) {
        StepSpan cut = *step;
        if (i < kLengths) {
            const double until = step->changeSeconds + kFractions[i] * floor;
            while (cut.end > cut.change && run.seconds[cut.end - 1] > until)
                --cut.end;
        }
        const TuningAnalysis a = AnalyseStep(run, cut, options);
        Errors& e = i < kLengths ? rows.at[i] : rows.taken;
        if (!a.fit.Explains()) {
            ++e.unexplained;
            continue;
        }
        const OvenModel& m = a.fit.firstOrder.model;
        e.k.push_back(100 * std::abs(m.gain - truth.gain) / truth.gain);
        e.t.push_back(100 * std::abs(m.lag - truth.lag) / truth.lag);
        e.l.push_back(std::abs(m.deadTime - truth.deadTime) / std::max(0.4, 0.1 * truth.deadTime));
        e.gain.push_back(m.gain);
        e.lag.push_back(m.lag);
        e.dead.push_back(m.deadTime);
        if (const auto& u = a.fit.firstOrder.uncertainty) {
            e.sigmaK.push_back(100 * u->gain);
            e.sigmaT.push_back(100 * u->lag);
            e.sigmaL.push_back(u->deadTime);
        }
    }
}

Rows RunRows(const Scenario& base, int seeds) {
    Rows rows;
    rows.name = base.name;
    const OvenModel truth = ScenarioOvenAtWork(base);
    rows.floor = 2 * truth.lag + truth.deadTime;
    for (int seed = 1; seed <= seeds; ++seed) {
        Scenario s = base;
        s.plant.seed = static_cast<unsigned>(seed);
        Seed(s, truth, rows.floor, rows);
    }
    return rows;
}

}  // namespace
}  // namespace pidterm

int main(int argc, char** argv) {
    using namespace pidterm;
    int seeds = 20;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc)
            seeds = std::max(1, std::atoi(argv[++i]));
        else
            files.emplace_back(argv[i]);
    }
    std::vector<std::future<Rows>> runs;
    for (const std::string& file : files) {
        ScenarioParse parsed = LoadScenario(file);
        if (!parsed.scenario) {
            std::fprintf(stderr, "step_length: %s\n", parsed.error.c_str());
            return 2;
        }
        runs.push_back(std::async(std::launch::async, RunRows, *parsed.scenario, seeds));
    }
    std::printf(
        "seeds %d; the session's step cut at a share of the true 2 T + L; p95 errors (K, T %%, L "
        "of its bound max(0.4 s, 10 %%)) and scatter across seeds (%%); bounds K 3 %%, T 5 %%, L "
        "1\n",
        seeds);
    for (auto& run : runs) {
        const Rows r = run.get();
        std::printf("%s (2 T + L = %.1f s)\n", r.name.c_str(), r.floor);
        for (std::size_t i = 0; i <= kLengths; ++i) {
            const Errors& e = i < kLengths ? r.at[i] : r.taken;
            char label[32];
            if (i < kLengths)
                std::snprintf(label, sizeof label, "%4.2f (%6.1f s)", kFractions[i],
                              kFractions[i] * r.floor);
            else
                std::snprintf(label, sizeof label, "taken (%5.1f s)", Percentile(r.lengths, 0.5));
            std::printf(
                "    %s  K %6.2f %%  T %6.2f %%  L %5.2f  scatter K %5.2f %%  T %5.2f %%  L %5.2f "
                "%%  fit's own K %5.2f %%  T %5.2f %%  L %5.2f s  not explained %d\n",
                label, Percentile95(e.k), Percentile95(e.t), Percentile95(e.l), Scatter(e.gain),
                Scatter(e.lag), Scatter(e.dead), Percentile(e.sigmaK, 0.5),
                Percentile(e.sigmaT, 0.5), Percentile(e.sigmaL, 0.5), e.unexplained);
        }
    }
    return 0;
}
