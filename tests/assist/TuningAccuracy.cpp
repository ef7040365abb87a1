// The tuning assistant against the simulator's known ovens (scripts/bench-tuning): for each
// scenario file and seed, the scenario's batch run is recorded as the terminal records it, read
// back, and its set point change analysed; the model and the law's scales are compared with the
// scenario's own, then the SIMC suggestion is put into the scenario and run again (another
// seed), and the step it gives is compared with the predicted one.
//
//   tuning_accuracy [--seeds N] [--check] [--verbose] SCENARIO...
//
// One line per scenario with the 95th percentile over the seeds of each error, then `worst:`.
// --check: exit 1 when a bound of the tuning assistant's accuracy is not met. Exit 1 in any case
// when a suggestion is one the regulator refuses, or loses a constituent its rule has. --verbose: a
// line per seed too, with the model, the SIMC gains and their predicted and achieved figures.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BatchRun.h"
#include "GainText.h"
#include "RecordingReader.h"
#include "RecordingSamples.h"
#include "Scenario.h"
#include "TuningAssistant.h"

namespace {

using namespace pidterm;

bool g_verbose = false;

std::string Figure(const std::optional<double>& value) {
    return value ? std::to_string(*value).substr(0, 6) : "-";
}

struct Errors {
    std::vector<double> gain, lag, deadTime, scaleP, scaleI, overshootDiff, overshoot, settling;
    /// The achieved overshoot of the runs given gains with no warning.
    std::vector<double> unwarnedOvershoot;
    int flagged = 0;   ///< given no gains
    int warned = 0;    ///< given gains with a warning: two lags fit clearly better than one, or
                       ///< SIMC's predicted overshoot above its limit
    int negative = 0;  ///< a model with a gain or a time below 0
    /// Suggestions the regulator would refuse (a text too long, not whole, outside the fields'
    /// range) or that lose a constituent their rule has: each ends an operator's session.
    int outsideFields = 0;
    int runs = 0;
};

double Percentile95(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(0.95 * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

std::optional<TuningAnalysis> Analyse(const Scenario& scenario) {
    const BatchResult result = RunScenario(scenario, {false, true});
    RecordingReader reader(scenario.name);
    reader.Feed(result.recording);
    const RecordingLoad load = reader.Finish();
    if (!load.recording) return std::nullopt;
    const RunSamples run = SamplesOf(*load.recording);
    const std::vector<StepSpan> steps = StepsOf(run);
    if (steps.empty()) return std::nullopt;
    return AnalyseStep(run, steps.back());
}

void Relative(std::vector<double>& into, double got, double truth) {
    into.push_back(100 * std::abs(got - truth) / truth);
}

// Whether the regulator takes every field of `s` (its own check of a saved value, whole numbers
// in its range) and the fields keep each constituent the rule has.
bool RegulatorTakes(const Suggestion& s) {
    Scenario probe;
    for (const auto& [key, text] :
         {std::pair{"PG", s.propGain}, std::pair{"IG", s.intlGain}, std::pair{"DG", s.deriGain}})
        if (text.size() > kGainTextLength || !ApplyScenarioSetting(probe, key, text).empty())
            return false;
    return probe.params.propGain > 0 && (s.gains.ti <= 0 || probe.params.intlGain > 0) &&
           (s.gains.td <= 0 || probe.params.deriGain > 0);
}

// The SIMC suggestion put into the scenario from the start, as the regulator takes a save, and
// run with another seed.
void TrySimc(const Scenario& scenario, const TuningAnalysis& a, const Suggestion& simc, Errors& e,
             bool warned) {
    Scenario tried = scenario;
    tried.plant.seed += 1000;
    for (const auto& [key, text] : {std::pair{"PG", simc.propGain}, std::pair{"IG", simc.intlGain},
                                    std::pair{"DG", simc.deriGain}})
        if (!ApplyScenarioSetting(tried, key, text).empty()) return;  // counted as outside
    const std::optional<TuningAnalysis> again = Analyse(tried);
    if (!again) return;
    const StepReport& predicted = simc.prediction.report;
    const StepReport& achieved = again->measuredReport;
    const double achievedOvershoot = achieved.overshootPercent.value_or(0);
    if (g_verbose) {
        const OvenModel& m = a.fit.Chosen().model;
        std::printf(
            "  seed %u: K %.5f T %.1f T2 %.1f L %.1f (%s) residual %.3f noise %.3f | %s %s %s | "
            "overshoot %s -> %s | settling %s -> %s%s | achieved from %.2f\n",
            scenario.plant.seed, m.gain, m.lag, m.secondLag, m.deadTime,
            a.fit.twoLags ? "two lags" : "one lag", a.fit.Chosen().residual, a.fit.noise,
            simc.propGain.c_str(), simc.intlGain.c_str(), simc.deriGain.c_str(),
            Figure(predicted.overshootPercent).c_str(), Figure(achieved.overshootPercent).c_str(),
            Figure(predicted.settlingTime).c_str(), Figure(achieved.settlingTime).c_str(),
            achieved.onMean ? " (achieved on the mean)" : "", achieved.startValue.value_or(0));
    }
    e.overshootDiff.push_back(std::abs(achievedOvershoot - predicted.overshootPercent.value_or(0)));
    e.overshoot.push_back(achievedOvershoot);
    if (!warned) e.unwarnedOvershoot.push_back(achievedOvershoot);
    if (predicted.settlingTime && achieved.settlingTime)
        Relative(e.settling, *achieved.settlingTime, *predicted.settlingTime);
    else
        e.settling.push_back(100);  // one settled and the other not
}

void Compare(const Scenario& scenario, const TuningAnalysis& a, Errors& e) {
    const OvenModel& m = a.fit.firstOrder.model;
    const ThermalPlantConfig& p = scenario.plant;
    Relative(e.gain, m.gain, p.gain / scenario.params.pwmResolution);
    Relative(e.lag, m.lag, p.timeConstant);
    e.deadTime.push_back(std::abs(m.deadTime - p.deadTime) / std::max(0.4, 0.1 * p.deadTime));
    Relative(e.scaleP, a.law.proportional.scale, scenario.law.scaleP);
    Relative(e.scaleI, a.law.integral.scale, scenario.law.scaleI);
    const OvenModel& chosen = a.fit.Chosen().model;
    if (!(chosen.gain > 0) || !(chosen.lag > 0) || chosen.secondLag < 0 || chosen.deadTime < 0)
        ++e.negative;
    for (const Suggestion& s : a.suggestions) {
        if (RegulatorTakes(s)) continue;
        ++e.outsideFields;
        if (g_verbose)
            std::printf("  seed %u: %s %s / %s / %s: the regulator would refuse it\n",
                        scenario.plant.seed, s.rule.c_str(), s.propGain.c_str(), s.intlGain.c_str(),
                        s.deriGain.c_str());
    }
    const auto simc = std::find_if(a.suggestions.begin(), a.suggestions.end(),
                                   [](const Suggestion& s) { return s.rule == "SIMC"; });
    if (simc == a.suggestions.end()) return;
    const bool warned = a.fit.twoLags || simc->overshootFlagged;
    if (warned) ++e.warned;
    TrySimc(scenario, a, *simc, e, warned);
}

Errors Run(const Scenario& base, int seeds) {
    Errors e;
    for (int seed = 1; seed <= seeds; ++seed) {
        Scenario scenario = base;
        scenario.plant.seed = static_cast<unsigned>(seed);
        ++e.runs;
        const std::optional<TuningAnalysis> a = Analyse(scenario);
        if (!a || !a->refusal.empty()) {
            if (g_verbose)
                std::printf("  seed %d: flagged: %s\n", seed, a ? a->refusal.c_str() : "no step");
            ++e.flagged;
            continue;
        }
        Compare(scenario, *a, e);
    }
    return e;
}

struct Line {
    double gain, lag, deadTime, scaleP, scaleI, overshootDiff, overshoot, settling;
};

Line Summary(const Errors& e) {
    return {Percentile95(e.gain),      Percentile95(e.lag),     Percentile95(e.deadTime),
            Percentile95(e.scaleP),    Percentile95(e.scaleI),  Percentile95(e.overshootDiff),
            Percentile95(e.overshoot), Percentile95(e.settling)};
}

void Print(const char* name, const Line& l, const Errors& e) {
    std::printf(
        "%-28s K %5.2f %%  T %5.2f %%  L %4.2f of bound  sP %5.2f %%  sI %5.2f %%  "
        "overshoot diff %5.2f pp  overshoot %5.2f %%  settling %5.1f %%  flagged %d/%d  "
        "warned %d/%d  outside the fields %d\n",
        name, l.gain, l.lag, l.deadTime, l.scaleP, l.scaleI, l.overshootDiff, l.overshoot,
        l.settling, e.flagged, e.runs, e.warned, e.runs, e.outsideFields);
}

// The bounds a first-order oven stepped up is held to (the others are reported: two lags, a
// changing gain, spikes, a step down, a run without a change).
bool WithinBounds(const Line& l) {
    return l.gain <= 3 && l.lag <= 5 && l.deadTime <= 1 && l.scaleP <= 2 && l.scaleI <= 2 &&
           l.overshootDiff <= 2 && l.overshoot <= 5 && l.settling <= 20;
}

enum class Kind { FirstOrderUp, TwoLags, Disturbance, StepDown, Reported };

Kind KindOf(const Scenario& scenario) {
    for (const ScheduledSave& save : scenario.saves)
        for (const ScheduledSave::Change& c : save.changes)
            if (c.keyword == "SET_T" && c.value < scenario.params.setPoint) return Kind::StepDown;
    const ThermalPlantConfig& p = scenario.plant;
    if (p.gainChange != 0 || p.lagChange != 0 || p.spikeRate != 0) return Kind::Reported;
    if (!p.disturbances.empty()) return Kind::Disturbance;
    if (p.sensorLag > 0) return Kind::TwoLags;
    return Kind::FirstOrderUp;
}

// Each kind of scenario against its bounds: a first-order oven stepped up given gains every time
// and within all of them; two lags given gains every time, the achieved overshoot within 2
// points of the predicted one, warned of or not, and at most 10 % unless warned of; a disturbance
// flagged or warned of, or within the first order's bounds; a step down never a negative gain or
// time. A changing gain and spikes are reported only.
bool Meets(Kind kind, const Errors& e, const Line& l) {
    switch (kind) {
        case Kind::FirstOrderUp:
            return e.flagged == 0 && WithinBounds(l);
        case Kind::TwoLags:
            return e.flagged == 0 && l.overshootDiff <= 2 &&
                   Percentile95(e.unwarnedOvershoot) <= 10;
        case Kind::Disturbance:
            return e.flagged + e.warned == e.runs || WithinBounds(l);
        case Kind::StepDown:
            return e.negative == 0;
        case Kind::Reported:
            return true;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 50;
    bool check = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
            seeds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            g_verbose = true;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty() || seeds < 1) {
        std::fprintf(stderr,
                     "usage: tuning_accuracy [--seeds N] [--check] [--verbose] SCENARIO...\n");
        return 2;
    }
    Line worst{};
    bool failed = false;
    bool refused = false;
    for (const std::string& file : files) {
        const ScenarioParse parse = LoadScenario(file);
        if (!parse.scenario) {
            std::fprintf(stderr, "%s\n", parse.error.c_str());
            return 2;
        }
        const Errors e = Run(*parse.scenario, seeds);
        const Line l = Summary(e);
        Print(parse.scenario->name.c_str(), l, e);
        const Kind kind = KindOf(*parse.scenario);
        if (!Meets(kind, e, l)) {
            std::printf("  not within its bounds\n");
            failed = true;
        }
        if (e.outsideFields > 0) {
            std::printf("  suggestions the regulator refuses\n");
            refused = true;
        }
        const bool firstOrder = kind == Kind::FirstOrderUp;
        if (firstOrder) {
            worst = {std::max(worst.gain, l.gain),
                     std::max(worst.lag, l.lag),
                     std::max(worst.deadTime, l.deadTime),
                     std::max(worst.scaleP, l.scaleP),
                     std::max(worst.scaleI, l.scaleI),
                     std::max(worst.overshootDiff, l.overshootDiff),
                     std::max(worst.overshoot, l.overshoot),
                     std::max(worst.settling, l.settling)};
        }
    }
    Print("worst: (first order)", worst, Errors{});
    // A suggestion the regulator refuses ends an operator's session: a fault, checked or not.
    return (check && failed) || refused ? 1 : 0;
}
