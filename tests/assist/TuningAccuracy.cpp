// The tuning assistant against the simulator's known ovens (scripts/bench-tuning): for each
// scenario file and seed, the scenario's batch run is recorded as the terminal records it, read
// back, and its set point change analysed; the model and the law's scales are compared with the
// scenario's own, then the chosen (SIMC) suggestion is tried on the true oven: put into the
// scenario and run again with another seed, and the oven's own answer (its noise-free
// temperature in the simulator) is compared with the predicted one.
//
//   tuning_accuracy [--seeds N] [--check] [--verbose] SCENARIO...
//
// One line per scenario with the 95th percentile over the seeds of each error, then `worst:`
// (the model over the first-order ovens, the true oven's answer over those and the two lags).
// --check: exit 1 when a bound of the tuning assistant's accuracy is not met. Exit 1 in any case
// when a suggestion is one the regulator refuses, or loses a constituent its rule has. --verbose: a
// line per seed too, with the model, the SIMC gains and their predicted and achieved figures,
// the prediction on the scenario's own oven, and the gains in force predicted on the fit against
// the measured step.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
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
    /// The true oven's figures of the runs given gains with no warning.
    std::vector<double> unwarnedOvershoot, unwarnedOvershootDiff, unwarnedSettling;
    int flagged = 0;   ///< given no gains
    int warned = 0;    ///< given gains with a warning: SIMC's predicted overshoot above its limit
                       ///< (a note says why: the fields too coarse for a gentler integral), or
                       ///< the model not reproducing the measured step, or its settling
                       ///< time in doubt (the noisy runs settling at two times far apart)
    int negative = 0;  ///< a model with a gain or a time below 0
    /// Suggestions the regulator would refuse (a text too long, with more decimals than it holds,
    /// outside the fields' range) or that lose a constituent their rule has: each ends an
    /// operator's session.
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

// Whether the scenario's regulator takes every field of `s` (its own check of a saved value:
// in its range, whole or with at most the decimals it holds its gains with) and the fields keep
// each constituent the rule has.
bool RegulatorTakes(const Scenario& scenario, const Suggestion& s) {
    Scenario probe = scenario;
    for (const auto& [key, text] :
         {std::pair{"PG", s.propGain}, std::pair{"IG", s.intlGain}, std::pair{"DG", s.deriGain}})
        if (text.size() > kGainTextLength || !ApplyScenarioSetting(probe, key, text).empty())
            return false;
    return probe.params.propGain > 0 && (s.gains.ti <= 0 || probe.params.intlGain > 0) &&
           (s.gains.td <= 0 || probe.params.deriGain > 0);
}

// What the oven itself did after the set point change, read from the simulator's noise-free
// temperature at the sensor (not from the readings, and not by the step report's code): the
// overshoot in percent of the response's step (from the start), and the time from the change to the
// last entry into the settling band (the report's band: 2 % of the step or 0.5 degree, held for 30
// s before the run's end); nothing where it never held.
struct Achieved {
    double overshoot = 0;
    std::optional<double> settling;
};

Achieved AchievedStep(const std::vector<BatchSample>& samples, double changeAt, double from,
                      double to) {
    constexpr double kHold = 30;
    const double band = std::max(0.02 * std::abs(to - from), 0.5);
    const double sign = to >= from ? 1 : -1;
    Achieved achieved;
    double lastOutside = changeAt;
    double end = changeAt;
    for (const BatchSample& s : samples) {
        if (s.readAt < changeAt) continue;
        achieved.overshoot = std::max(achieved.overshoot,
                                      100 * sign * (s.trueTemperature - to) / std::abs(to - from));
        if (std::abs(s.trueTemperature - to) > band) lastOutside = s.readAt;
        end = s.readAt;
    }
    if (end - lastOutside >= kHold) achieved.settling = lastOutside - changeAt;
    return achieved;
}

// `scenario` switched on where the prediction starts: the oven at rest at `start` (settled,
// the dead time full of the output that holds it there, the integral holding that output),
// its last save a second later and what followed it kept as it was. A recorded step that did
// not start at rest (the oven still ringing from the step before) is predicted from its last
// reading as if it had; the oven is tried from that state, so that the prediction is judged
// and not the assumption (which the analysis has to own).
Scenario FromRest(Scenario scenario, double start) {
    constexpr double kRest = 1;
    ThermalPlantConfig& p = scenario.plant;
    p.startDuty = RestingDuty(p, start);
    const double shift = scenario.saves.back().at - kRest;
    scenario.saves = {scenario.saves.back()};
    scenario.saves.front().at = kRest;
    scenario.duration -= shift;
    std::vector<Disturbance> kept;
    for (Disturbance d : p.disturbances) {
        d.at -= shift;
        if (d.at >= 0) kept.push_back(d);
    }
    p.disturbances = kept;
    return scenario;
}

// The chosen gains predicted on the scenario's own oven and law (verbose): what the prediction
// gives without the fit's errors, the law stepped once a sample and at the regulator's loop.
void PrintTruthPrediction(const Scenario& scenario, const TuningAnalysis& a,
                          const Suggestion& chosen) {
    const ThermalPlantConfig& p = scenario.plant;
    const double full = scenario.params.pwmResolution;
    const OvenModel truth{p.gain / full, p.timeConstant, p.sensorLag, p.deadTime, p.ambient};
    RegulatorSettings tried = a.settings;
    if (scenario.law.kind != RegulatorLaw::Kind::Range)
        tried.range = std::numeric_limits<double>::infinity();
    tried.propGain = *GainTextValue(chosen.propGain);
    tried.intlGain = *GainTextValue(chosen.intlGain);
    tried.deriGain = *GainTextValue(chosen.deriGain);
    const LawScales scales{scenario.law.scaleP, scenario.law.scaleI, scenario.law.scaleD};
    for (const double loop : {a.period, scenario.law.period}) {
        PredictedStep step{a.step.from, a.step.to, a.restingValue, a.period,
                           static_cast<double>(chosen.prediction.temperature.size()) * a.period};
        step.loopPeriod = loop;
        PredictedStep clean = step;
        step.noise = p.noiseSigma;
        step.resolution = a.resolution;
        const Prediction noiseFree = PredictStep(truth, tried, scales, clean);
        const Prediction noisy = PredictStep(truth, tried, scales, step);
        std::printf(
            "    on the true model, the law every %.2f s: overshoot %.2f (noise-free %.2f) "
            "settling %s (noise-free %s)\n",
            loop, noisy.report.overshootPercent.value_or(0),
            noiseFree.report.overshootPercent.value_or(0),
            Figure(noisy.report.settlingTime).c_str(),
            Figure(noiseFree.report.settlingTime).c_str());
    }
    {
        // The gains in force at the change on the fitted model against the measured step.
        RegulatorSettings inForce = a.settings;
        if (scenario.law.kind != RegulatorLaw::Kind::Range)
            inForce.range = std::numeric_limits<double>::infinity();
        PredictedStep step{a.step.from, a.step.to, a.restingValue, a.period,
                           static_cast<double>(a.measured.size()) * a.period};
        step.noise = p.noiseSigma;
        step.resolution = a.resolution;
        const Prediction own = PredictStep(
            a.fit.Chosen().model, inForce,
            {a.law.proportional.scale, a.law.integral.scale, a.law.differential.scale}, step);
        std::printf("    gains in force on the fit: overshoot %.2f settling %s; measured %.2f %s\n",
                    own.report.overshootPercent.value_or(0),
                    Figure(own.report.settlingTime).c_str(),
                    a.measuredReport.overshootPercent.value_or(0),
                    Figure(a.measuredReport.settlingTime).c_str());
    }
    const Prediction& fitted = chosen.prediction;
    std::printf("    on the fit: clean overshoot %.2f settling %s\n",
                fitted.noiseFree.overshootPercent.value_or(0),
                Figure(fitted.noiseFree.settlingTime).c_str());
}

// The chosen row's gains (SIMC, the row the window chooses) tried on the true oven: put into the
// scenario through the simulator's own check of a saved value (a value it refuses is counted as
// outside the fields, never forced in), run with a fresh seed under the simulator's real law and
// loop on its noisy readings, switched on at rest where the prediction starts, and the same set
// point change made; the oven's own answer against the predicted one.
void TryOnTrueOven(const Scenario& scenario, const TuningAnalysis& a, const Suggestion& chosen,
                   Errors& e, bool warned) {
    Scenario tried = FromRest(scenario, a.restingValue);
    tried.plant.seed += 1000;
    for (const auto& [key, text] :
         {std::pair{"PG", chosen.propGain}, std::pair{"IG", chosen.intlGain},
          std::pair{"DG", chosen.deriGain}})
        if (!ApplyScenarioSetting(tried, key, text).empty()) return;  // counted as outside
    const ScheduledSave& change = tried.saves.back();
    const auto setPoint = std::find_if(change.changes.begin(), change.changes.end(),
                                       [](const auto& c) { return c.keyword == "SET_T"; });
    if (setPoint == change.changes.end()) return;
    const BatchResult run = RunScenario(tried, {true, false});
    const StepReport& predicted = chosen.prediction.report;
    // The response's step, as the report takes it: from where the oven started to the set point.
    const double from = a.restingValue, to = setPoint->value;
    // Timed as the prediction is: from SET_T's acknowledgement, its exchange after the save's
    // start.
    constexpr double kSetPointExchange = 0.221;
    const Achieved achieved = AchievedStep(run.samples, change.at + kSetPointExchange, from, to);
    const double predictedOvershoot = predicted.overshootPercent.value_or(0);
    if (g_verbose) {
        const OvenModel& m = a.fit.Chosen().model;
        std::printf(
            "  seed %u: K %.5f T %.1f T2 %.1f L %.1f (%s) residual %.3f noise %.3f | %s %s %s | "
            "overshoot %.2f -> %.2f | settling %s -> %s | from %.2f\n",
            scenario.plant.seed, m.gain, m.lag, m.secondLag, m.deadTime,
            a.fit.twoLags ? "two lags" : "one lag", a.fit.Chosen().residual, a.fit.noise,
            chosen.propGain.c_str(), chosen.intlGain.c_str(), chosen.deriGain.c_str(),
            predictedOvershoot, achieved.overshoot, Figure(predicted.settlingTime).c_str(),
            Figure(achieved.settling).c_str(), a.restingValue);
    }
    if (g_verbose && !chosen.settlingDoubt.empty())
        std::printf("  seed %u: warned: %s\n", scenario.plant.seed, chosen.settlingDoubt.c_str());
    if (g_verbose) PrintTruthPrediction(scenario, a, chosen);
    e.overshootDiff.push_back(std::abs(achieved.overshoot - predictedOvershoot));
    e.overshoot.push_back(achieved.overshoot);
    if (predicted.settlingTime && achieved.settling)
        Relative(e.settling, *achieved.settling, *predicted.settlingTime);
    else  // neither settled (the prediction runs the longer), or one settled and the other not
        e.settling.push_back(predicted.settlingTime || achieved.settling ? 100 : 0);
    if (!warned) {
        e.unwarnedOvershoot.push_back(e.overshoot.back());
        e.unwarnedOvershootDiff.push_back(e.overshootDiff.back());
        e.unwarnedSettling.push_back(e.settling.back());
    }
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
        if (RegulatorTakes(scenario, s)) continue;
        ++e.outsideFields;
        if (g_verbose)
            std::printf("  seed %u: %s %s / %s / %s: the regulator would refuse it\n",
                        scenario.plant.seed, s.rule.c_str(), s.propGain.c_str(), s.intlGain.c_str(),
                        s.deriGain.c_str());
    }
    const auto simc = std::find_if(a.suggestions.begin(), a.suggestions.end(),
                                   [](const Suggestion& s) { return s.rule == "SIMC"; });
    if (g_verbose)
        for (const std::string& note : a.notes)
            if (note.starts_with("The oven was not at rest"))
                std::printf("  seed %u: %s\n", scenario.plant.seed, note.c_str());
    if (simc == a.suggestions.end()) return;
    const bool warned = simc->overshootFlagged || !a.doubt.empty() || !simc->settlingDoubt.empty();
    if (g_verbose && !a.doubt.empty())
        std::printf("  seed %u: warned: %s\n", scenario.plant.seed, a.doubt.c_str());
    if (warned) ++e.warned;
    TryOnTrueOven(scenario, a, *simc, e, warned);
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
        "true oven: overshoot %5.2f %%  vs predicted %5.2f pp  settling vs predicted %5.1f %%  "
        "flagged %d/%d  warned %d/%d  outside the fields %d\n",
        name, l.gain, l.lag, l.deadTime, l.scaleP, l.scaleI, l.overshoot, l.overshootDiff,
        l.settling, e.flagged, e.runs, e.warned, e.runs, e.outsideFields);
}

// The model's bounds for a first-order oven stepped up.
bool ModelWithinBounds(const Line& l) {
    return l.gain <= 3 && l.lag <= 5 && l.deadTime <= 1 && l.scaleP <= 2 && l.scaleI <= 2;
}

// The chosen gains tried on the true oven: the prediction within 2 points of the overshoot and
// 25 % of the settling time the oven shows.
bool PredictionHolds(const Line& l) {
    return l.overshootDiff <= 2 && l.settling <= 25;
}

bool WithinBounds(const Line& l) {
    return ModelWithinBounds(l) && PredictionHolds(l) && l.overshoot <= 5;
}

enum class Kind { FirstOrderUp, TwoLags, Disturbance, StepDown, OutOfReach, TooShort, Reported };

// The last save's set point, or the first one where no save changes it.
double FinalSetPoint(const Scenario& scenario) {
    double setPoint = scenario.params.setPoint;
    for (const ScheduledSave& save : scenario.saves)
        for (const ScheduledSave::Change& c : save.changes)
            if (c.keyword == "SET_T") setPoint = c.value;
    return setPoint;
}

Kind KindOf(const Scenario& scenario) {
    const ThermalPlantConfig& p = scenario.plant;
    const double setPoint = FinalSetPoint(scenario);
    if (setPoint < scenario.params.setPoint) return Kind::StepDown;
    if (setPoint > p.ambient + p.gain) return Kind::OutOfReach;
    const double recorded =
        scenario.saves.empty() ? 0 : scenario.duration - scenario.saves.back().at;
    if (recorded < 2 * (p.timeConstant + p.sensorLag) + p.deadTime) return Kind::TooShort;
    if (p.gainChange != 0 || p.lagChange != 0 || p.spikeRate != 0) return Kind::Reported;
    if (!p.disturbances.empty()) return Kind::Disturbance;
    if (p.sensorLag > 0) return Kind::TwoLags;
    return Kind::FirstOrderUp;
}

// Each kind of scenario against its bounds: a first-order oven stepped up given gains every time
// and within all of them; two lags given gains every time, the prediction holding on the true
// oven warned of or not, and the overshoot at most 5 % unless warned of; a disturbance flagged
// or warned of, or within the first order's bounds; a step down never a negative gain or time; a
// set point beyond full output and a step too short to show the lag refused every time. A
// changing gain and spikes are reported only.
bool Meets(Kind kind, const Errors& e, const Line& l) {
    switch (kind) {
        case Kind::FirstOrderUp:
            return e.flagged == 0 && WithinBounds(l);
        case Kind::TwoLags:
            return e.flagged == 0 && PredictionHolds(l) && Percentile95(e.unwarnedOvershoot) <= 5;
        case Kind::Disturbance:
            return e.flagged + e.warned == e.runs || WithinBounds(l);
        case Kind::StepDown:
            return e.negative == 0;
        case Kind::OutOfReach:
        case Kind::TooShort:
            return e.flagged == e.runs;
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
    Errors all;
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
        if (kind == Kind::FirstOrderUp) {
            worst.gain = std::max(worst.gain, l.gain);
            worst.lag = std::max(worst.lag, l.lag);
            worst.deadTime = std::max(worst.deadTime, l.deadTime);
            worst.scaleP = std::max(worst.scaleP, l.scaleP);
            worst.scaleI = std::max(worst.scaleI, l.scaleI);
        }
        if (kind == Kind::FirstOrderUp || kind == Kind::TwoLags) {
            worst.overshootDiff =
                std::max(worst.overshootDiff, Percentile95(e.unwarnedOvershootDiff));
            worst.overshoot = std::max(worst.overshoot, Percentile95(e.unwarnedOvershoot));
            worst.settling = std::max(worst.settling, Percentile95(e.unwarnedSettling));
            all.flagged += e.flagged;
            all.warned += e.warned;
            all.runs += e.runs;
            all.outsideFields += e.outsideFields;
        }
    }
    // The model over the first-order ovens; the true oven's answer over those and the two lags,
    // the runs warned of left out of it and counted.
    Print("worst: (1st order; 2 lags)", worst, all);
    // A suggestion the regulator refuses ends an operator's session: a fault, checked or not.
    return (check && failed) || refused ? 1 : 0;
}
