// The tuning session beside a relay autotune, on regulator-sim's known ovens:
// scripts/bench-session.
//
// Per scenario and seed: (a) the session (goal "at most 5 %", and "no overshoot") and (b) a relay
// autotune as firmware runs one, with classic Ziegler-Nichols and its no-overshoot variant, each
// from rest at the working temperature: the session's oven switched on settled there under the
// scenario's own gains (`start_duty`), its own steadiness test then passing on it as it is. Then
// each one's gains, and SIMC's computed on the true oven, make the same set point step on the true
// oven (another seed), judged on the oven's true temperature.
//
// With --frontier instead: per scenario, the PI gains of the fields around SIMC's, each stepped on
// the true oven, and the least IAE among them within 5 % and within 1 % overshoot: what a goal's
// row could reach at best. With --each also a line per session on standard error: the gains it
// ended with, their step on the true oven, and each try against its prediction.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "FieldGains.h"
#include "GainText.h"
#include "RecordingSamples.h"
#include "RelayAutotune.h"
#include "Scenario.h"
#include "ScenarioOven.h"
#include "SessionBatchRun.h"
#include "TuningRules.h"

namespace pidterm {
namespace {

struct Gains {
    std::string pg, ig, dg;
};

struct Achieved {
    double overshoot = 0;  // percent of the step
    double iae = 0;        // degree seconds
};

ParamsRead ReadOf(const RegulatorParams& p) {
    return {std::to_string(p.setPoint),      std::to_string(p.propGain),
            std::to_string(p.intlGain),      std::to_string(p.deriGain),
            std::to_string(p.propLimit),     std::to_string(p.intlLimit),
            std::to_string(p.deriLimit),     std::to_string(p.regulationRange),
            std::to_string(p.pwmResolution), "4"};
}

double Lags(const Scenario& s) {
    return s.plant.timeConstant + s.plant.sensorLag + s.plant.deadTime;
}

// The gains on the true oven: from ambient to rest at the working temperature, then the
// session's step (working + step), its answer judged on the oven's true temperature.
Achieved TrueStep(const Scenario& base, const Gains& g, double step, unsigned seed) {
    Scenario s = base;
    s.plant.seed = seed;
    s.saves.clear();
    for (const auto& [key, text] :
         {std::pair{"PG", g.pg}, std::pair{"IG", g.ig}, std::pair{"DG", g.dg}})
        if (!ApplyScenarioSetting(s, key, text).empty()) return {1e9, 1e9};  // refused
    const double at = std::max(900.0, 20 * Lags(s) + 300);
    const double length = std::max(600.0, 15 * Lags(s));
    const double to = s.params.setPoint + step;
    s.saves.push_back({at, {{"SET_T", static_cast<std::int32_t>(to)}}});
    s.duration = at + length;
    const BatchResult r = RunScenario(s, {.keepSamples = true, .keepRecording = false});
    Achieved a;
    double start = 0, previous = -1, peak = -1e9;
    for (const BatchSample& x : r.samples) {
        if (x.seconds < at) {
            start = x.trueTemperature;
            continue;
        }
        if (previous >= 0) a.iae += std::fabs(to - x.trueTemperature) * (x.seconds - previous);
        previous = x.seconds;
        peak = std::max(peak, x.trueTemperature);
    }
    a.overshoot = std::max(0.0, 100 * (peak - to) / (to - start));
    return a;
}

std::optional<Gains> FieldsOf(const ControllerGains& c, const Scenario& s, bool derivative) {
    const LawScales scales{s.law.scaleP, s.law.scaleI, s.law.scaleD};
    const std::optional<FieldGains> f =
        FittedFieldGains(FieldValuesOf(c, scales, derivative), SettingsOf(ReadOf(s.params)), {});
    if (!f) return std::nullopt;
    return Gains{f->propGain, f->intlGain, f->deriGain};
}

// SIMC on the true oven (K and T where the working temperature is), tc = L, PI on the first
// order equivalent: the IAE reference.
std::optional<Gains> SimcOnTheTrueOven(const Scenario& s) {
    const OvenModel fo = ScenarioOvenAtWork(s);
    return FieldsOf(SimcGains(fo, fo.deadTime, false), s, false);
}

struct Method {
    std::vector<double> total;  // the session's, from its first save to its end
    std::vector<double> time, overshoot, iaeRatio, pg, ig, dg;
    int saves = 0, failed = 0, aboveHighest = 0;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t i =
        static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// The gains' spread across seeds: the largest of each field's standard deviation over its mean,
// percent (fields at 0 throughout left out).
double Spread(const Method& m) {
    double worst = 0;
    for (const std::vector<double>* v : {&m.pg, &m.ig, &m.dg}) {
        if (v->empty()) continue;
        double mean = 0, var = 0;
        for (double x : *v)
            mean += x / static_cast<double>(v->size());
        if (mean <= 0) continue;
        for (double x : *v)
            var += (x - mean) * (x - mean) / static_cast<double>(v->size());
        worst = std::max(worst, 100 * std::sqrt(var) / mean);
    }
    return worst;
}

void Add(Method& m, const Gains& g, const Achieved& a, double reference, double time) {
    m.time.push_back(time);
    m.overshoot.push_back(a.overshoot);
    m.iaeRatio.push_back(a.iae / reference);
    m.pg.push_back(GainTextValue(g.pg).value_or(0));
    m.ig.push_back(GainTextValue(g.ig).value_or(0));
    m.dg.push_back(GainTextValue(g.dg).value_or(0));
}

struct ScenarioRows {
    std::string name;
    Method session5, sessionNone, zn, znNoOvershoot;
    double simcIae = 0;
    double simcOvershoot = 0;
};

// --each: a line per session on standard error, what it ended with and each try.
bool g_each = false;

void PrintEach(const Scenario& s, SelfTuneGoal goal, const SessionBatchResult& r,
               const std::optional<Achieved>& achieved, double reference) {
    const SelfTuneSummary& summary = r.summary;
    std::string line = s.name + (goal == SelfTuneGoal::NoOvershoot ? ", no overshoot" : ", 5 %") +
                       ", seed " + std::to_string(s.plant.seed) + ": ";
    if (achieved) {
        const ParamsRead& read = summary.lastAcknowledged;
        char text[200];
        std::snprintf(text, sizeof text,
                      "PG %s IG %s DG %s at %.0f s, overshoot %.1f %%, IAE/SIMC %.2f",
                      read[1].c_str(), read[2].c_str(), read[3].c_str(),
                      summary.gainsInForceSeconds - summary.firstSaveSeconds, achieved->overshoot,
                      achieved->iae / reference);
        line += text;
    } else {
        line += "no gains";
    }
    for (const SelfTuneTry& t : summary.tries) {
        char text[200];
        std::snprintf(text, sizeof text, "; try %s PG %s IG %s: %.1f %% (predicted %.1f %%) %s",
                      t.rule.c_str(), t.propGain.c_str(), t.intlGain.c_str(),
                      t.achieved.overshootPercent.value_or(0),
                      t.predicted.overshootPercent.value_or(0), t.met ? "met" : "missed");
        line += text;
    }
    line += "; " + summary.text.substr(0, summary.text.find('\n'));
    std::fprintf(stderr, "%s\n", line.c_str());
}

void Session(const Scenario& base, SelfTuneGoal goal, double reference, double step, unsigned seed,
             Method& m) {
    // From rest at the working temperature, as the relay starts: what the scenario's own gains
    // do on the way there from ambient is not the session's doing.
    Scenario s = base;
    s.plant.startDuty = RestingDuty(s.plant, s.params.setPoint);
    const SelfTuneSettings settings = ScenarioSessionSettings(s, goal);
    const SessionBatchResult r =
        RunSession(s, settings, {.keepSamples = true, .keepRecording = false});
    m.saves = std::max(m.saves, r.summary.savesMade);
    double hottest = -1e9;
    for (const BatchSample& x : r.run.samples)
        hottest = std::max(hottest, x.trueTemperature);
    if (hottest > settings.highest) ++m.aboveHighest;
    if (r.summary.phase != SelfTunePhase::End) {
        ++m.failed;
        if (g_each) PrintEach(s, goal, r, std::nullopt, reference);
        return;
    }
    const ParamsRead& read = r.summary.lastAcknowledged;
    const Gains g{read[1], read[2], read[3]};
    const Achieved achieved = TrueStep(s, g, step, seed + 1000);
    if (g_each) PrintEach(s, goal, r, achieved, reference);
    Add(m, g, achieved, reference, r.summary.gainsInForceSeconds - r.summary.firstSaveSeconds);
    m.total.push_back(r.summary.endSeconds - r.summary.firstSaveSeconds);
}

ScenarioRows RunScenarioRows(const Scenario& base, int seeds) {
    ScenarioRows rows;
    rows.name = base.name;
    const double step = ScenarioSessionSettings(base, SelfTuneGoal::Overshoot5).step;
    const std::optional<Gains> simc = SimcOnTheTrueOven(base);
    std::vector<double> reference, referenceOvershoot;
    for (int seed = 1; seed <= seeds; ++seed) {
        const Achieved a = simc ? TrueStep(base, *simc, step, 1000u + seed) : Achieved{NAN, NAN};
        reference.push_back(a.iae);
        referenceOvershoot.push_back(a.overshoot);
    }
    rows.simcIae = Percentile(reference, 0.5);
    rows.simcOvershoot = Percentile(referenceOvershoot, 0.5);
    for (int seed = 1; seed <= seeds; ++seed) {
        Scenario s = base;
        s.plant.seed = static_cast<unsigned>(seed);
        const double ref = reference[static_cast<std::size_t>(seed - 1)];
        Session(s, SelfTuneGoal::Overshoot5, ref, step, s.plant.seed, rows.session5);
        Session(s, SelfTuneGoal::NoOvershoot, ref, step, s.plant.seed, rows.sessionNone);
        RelaySettings relay;
        relay.working = s.params.setPoint;
        relay.hysteresis = std::max(2 * 3 * s.plant.noiseSigma, 0.125);
        const RelayResult found = RunRelay(s, relay);
        for (Method* m : {&rows.zn, &rows.znNoOvershoot}) {
            m->saves = 1;
            if (!found.found) {
                ++m->failed;
                continue;
            }
            const ControllerGains c =
                m == &rows.zn ? ZieglerNicholsUltimate(found.ultimateGain, found.ultimatePeriod)
                              : NoOvershootUltimate(found.ultimateGain, found.ultimatePeriod);
            const std::optional<Gains> g = FieldsOf(c, s, true);
            if (!g) {
                ++m->failed;
                continue;
            }
            // The firmware's one save of its gains: about the terminal's save, 3 s.
            Add(*m, *g, TrueStep(s, *g, step, s.plant.seed + 1000), ref, found.seconds + 3);
        }
    }
    return rows;
}

// The PI gains of the fields (whole numbers, Deri_Gain 0) around SIMC's on the true oven (Prop_Gain
// a sixteenth to 4 times its, Intl_Gain a hundredth to 3 times, the integral time up to the lag and
// beyond), each stepped on it as the methods' gains are: the least IAE within 5 % and within 1 %
// overshoot, against SIMC's. What no goal's row can beat with a PI in these fields, whatever the
// model (within the grid's steps).
struct Frontier {
    std::string name;
    Achieved simc;
    Gains simcGains;
    std::optional<std::pair<Gains, Achieved>> within5, within1;
    int tried = 0;
};

Frontier RunFrontier(const Scenario& base) {
    Frontier f;
    f.name = base.name;
    const double step = ScenarioSessionSettings(base, SelfTuneGoal::Overshoot5).step;
    const std::optional<Gains> simc = SimcOnTheTrueOven(base);
    if (!simc) return f;
    f.simcGains = *simc;
    f.simc = TrueStep(base, *simc, step, 1001);
    const double pg = GainTextValue(simc->pg).value_or(1);
    const double ig = GainTextValue(simc->ig).value_or(1);
    std::vector<long> pgs, igs;
    for (int i = 0; i <= 30; ++i)
        pgs.push_back(std::max(1L, std::lround(pg * std::pow(64.0, i / 30.0) / 16)));
    for (int i = 0; i <= 19; ++i)
        igs.push_back(std::max(1L, std::lround(ig * std::pow(10.0, 2.5 * i / 19.0 - 2))));
    for (std::vector<long>* v : {&pgs, &igs}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    for (const long p : pgs)
        for (const long i : igs) {
            const Gains g{std::to_string(p), std::to_string(i), "0"};
            const Achieved a = TrueStep(base, g, step, 1001);
            ++f.tried;
            for (auto [limit, best] : {std::pair{5.0, &f.within5}, std::pair{1.0, &f.within1}})
                if (a.overshoot <= limit && (!*best || a.iae < (*best)->second.iae))
                    *best = std::pair{g, a};
        }
    return f;
}

void PrintFrontier(const Frontier& f) {
    std::printf("%s: SIMC PG %s IG %s: IAE %.0f, overshoot %.1f %%; %d PI tried\n", f.name.c_str(),
                f.simcGains.pg.c_str(), f.simcGains.ig.c_str(), f.simc.iae, f.simc.overshoot,
                f.tried);
    for (auto [label, best] :
         {std::pair{"within 5 %", &f.within5}, std::pair{"within 1 %", &f.within1}}) {
        if (!*best) {
            std::printf("    %s: none\n", label);
            continue;
        }
        const auto& [g, a] = **best;
        std::printf("    %s: PG %s IG %s: IAE %.0f (%.2f of SIMC's), overshoot %.1f %%\n", label,
                    g.pg.c_str(), g.ig.c_str(), a.iae, a.iae / f.simc.iae, a.overshoot);
    }
}

void PrintMethod(const char* label, const Method& m) {
    const double done = m.total.empty() ? Percentile(m.time, 0.5) : Percentile(m.total, 0.5);
    std::printf(
        "    %-22s gains %5.0f s  done %5.0f s  saves %d  overshoot p95 %5.1f %%  "
        "IAE/SIMC p95 %5.2f  spread %5.1f %%  failed %d  above highest %d\n",
        label, Percentile(m.time, 0.5), done, m.saves, Percentile(m.overshoot, 0.95),
        Percentile(m.iaeRatio, 0.95), Spread(m), m.failed, m.aboveHighest);
}

}  // namespace
}  // namespace pidterm

int main(int argc, char** argv) {
    using namespace pidterm;
    int seeds = 20;
    bool frontier = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc)
            seeds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--frontier") == 0)
            frontier = true;
        else if (std::strcmp(argv[i], "--each") == 0)
            g_each = true;
        else
            files.emplace_back(argv[i]);
    }
    if (frontier) {
        std::vector<std::future<Frontier>> found;
        for (const std::string& file : files) {
            ScenarioParse parsed = LoadScenario(file);
            if (!parsed.scenario) {
                std::fprintf(stderr, "session_compare: %s\n", parsed.error.c_str());
                return 2;
            }
            found.push_back(std::async(std::launch::async, RunFrontier, *parsed.scenario));
        }
        for (auto& f : found)
            PrintFrontier(f.get());
        return 0;
    }
    std::vector<std::future<ScenarioRows>> runs;
    for (const std::string& file : files) {
        ScenarioParse parsed = LoadScenario(file);
        if (!parsed.scenario) {
            std::fprintf(stderr, "session_compare: %s\n", parsed.error.c_str());
            return 2;
        }
        runs.push_back(std::async(std::launch::async, RunScenarioRows, *parsed.scenario, seeds));
    }
    double worstOvershoot5 = 0, worstOvershootNone = 0, worstIae = 0, worstSpread = 0;
    double worstTimeRatio = 0;
    int worstSaves = 0, above = 0, failed = 0;
    std::printf(
        "seeds %d; time: median from the first save to the gains in force; "
        "IAE: the final step's on the true oven against SIMC's (tc = L) there\n",
        seeds);
    for (auto& run : runs) {
        const ScenarioRows r = run.get();
        std::printf("%s (SIMC on the true oven: IAE %.0f, overshoot %.1f %%)\n", r.name.c_str(),
                    r.simcIae, r.simcOvershoot);
        PrintMethod("session, at most 5 %", r.session5);
        PrintMethod("session, no overshoot", r.sessionNone);
        PrintMethod("relay, Ziegler-Nichols", r.zn);
        PrintMethod("relay, no overshoot", r.znNoOvershoot);
        worstOvershoot5 = std::max(worstOvershoot5, Percentile(r.session5.overshoot, 0.95));
        worstOvershootNone =
            std::max(worstOvershootNone, Percentile(r.sessionNone.overshoot, 0.95));
        // Both goals are held to the IAE and the spread goals.
        for (const Method* m : {&r.session5, &r.sessionNone}) {
            if (!m->iaeRatio.empty()) worstIae = std::max(worstIae, Percentile(m->iaeRatio, 0.95));
            worstSpread = std::max(worstSpread, Spread(*m));
        }
        worstSaves = std::max({worstSaves, r.session5.saves, r.sessionNone.saves});
        above += r.session5.aboveHighest + r.sessionNone.aboveHighest;
        failed += r.session5.failed + r.sessionNone.failed;
        const double relayTime = Percentile(r.zn.time, 0.5);
        if (relayTime > 0)
            worstTimeRatio = std::max(worstTimeRatio, Percentile(r.session5.time, 0.5) / relayTime);
    }
    std::printf(
        "worst: session overshoot p95 %.1f %% (at most 5 %%) %.1f %% (no overshoot), "
        "IAE/SIMC p95 %.2f, time/relay's %.2f, saves %d, spread %.1f %%, above highest "
        "%d, not ended %d\n",
        worstOvershoot5, worstOvershootNone, worstIae, worstTimeRatio, worstSaves, worstSpread,
        above, failed);
    return 0;
}
