#include "SimcSearch.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "FigureText.h"
#include "GainText.h"

namespace pidterm {

namespace {

// SIMC's tc is lengthened by this factor at a time, at most so many times (to 10.7 times).
constexpr double kClosedLoopStretch = 1.2;
constexpr int kClosedLoopTrials = 14;
// How far tc is lengthened, at most, for SIMC's gains to fit the fields (1.2^80: 2e6 times).
constexpr int kFittingTrials = 80;
// Further steps tried for a steadier settling time.
constexpr int kSteadierTrials = 2;

// The model SIMC is applied to: with a derivative, two lags as they are; else one lag by the
// half rule. The dead time is at least half a sample period, the least a sampled loop has.
OvenModel SimcModel(const OvenModel& model, double period, bool derivative) {
    OvenModel simc = derivative ? model : FirstOrderEquivalent(model, period / 2);
    simc.deadTime = std::max(simc.deadTime, period / 2);
    return simc;
}

double Overshoot(const Suggestion& s) {
    return s.prediction.report.overshootPercent.value_or(0);
}

// Whether the fields keep every constituent the rule asks for (whole-number fields round a
// small gain to 0).
bool KeepsConstituents(const Suggestion& s) {
    return (s.gains.ti <= 0 || *GainTextValue(s.intlGain) > 0) &&
           (s.gains.td <= 0 || *GainTextValue(s.deriGain) > 0);
}

// Whether the noisy runs disagree on the settling time: the tenth of them that settled first
// or last more than 20 % from the median. A peak that grazes the settling band settles either
// at once or only after another pass, a figure that the noise decides.
bool Unsteady(const Prediction& prediction) {
    const std::vector<double>& t = prediction.noisySettling;
    if (t.size() < 5) return false;
    const double median = t[t.size() / 2];
    const std::size_t tenth = t.size() / 10;
    return t[t.size() - 1 - tenth] > 1.2 * median || t[tenth] < 0.8 * median;
}

// A few more steps of tc for a suggestion whose settling the noise decides; it stays as it is
// when none of them settles steadily within the overshoot limit.
void Steadier(const OvenModel& model, const TuningOptions& options, SuggestionPredictor& p,
              Suggestion& simc) {
    for (int more = 1; more <= kSteadierTrials; ++more) {
        Suggestion s;
        s.closedLoopTime = simc.closedLoopTime * std::pow(kClosedLoopStretch, more);
        if (!p.Fill("SIMC", SimcGains(model, s.closedLoopTime, p.Derivative()), s, true) ||
            !KeepsConstituents(s))
            return;
        if (Overshoot(s) <= options.overshootLimit && !Unsteady(s.prediction)) {
            simc = std::move(s);
            return;
        }
    }
}

// The predicted step's integral of the absolute error (degree seconds), as the goal's row is
// chosen by it.
double PredictedIae(const TuningAnalysis& a, const Suggestion& s) {
    double iae = 0;
    for (double v : s.prediction.temperature)
        iae += std::abs(a.step.to - v) * a.period;
    return iae;
}

// SIMC's PI at `tc` with its integral time lengthened, a fifth at a time, toward the lag (IMC's
// Ti = T), until the predicted overshoot is within the limit; where a longer integral time does
// not lower the overshoot by a tenth (the lag reached, or a gain so high that it overshoots of
// itself against the dead time), tc is lengthened instead, the integral time at least SIMC's
// there. On a lag-dominant oven the set point overshoot comes from the integral time 4 (tc + L)
// being far shorter than the lag: a longer one holds it at nearly the gain's full speed, where
// SIMC's longer tc slows the gain as well as the integral (L/T 0.05: an IAE of about 0.6 of
// SIMC's at tc = L within 5 % on the simulated oven, against 1.5 by tc alone). Nothing where the
// rule is not PI or none within the limit keeps the integral in its field.
std::optional<Suggestion> LongerIntegralTime(const OvenModel& model, double tc,
                                             const TuningOptions& options, SuggestionPredictor& p) {
    if (p.Derivative()) return std::nullopt;
    ControllerGains g = SimcGains(model, tc, false);
    Suggestion now;
    if (!p.Fill("SIMC", g, now, true, false)) return std::nullopt;
    for (int trial = 1; trial <= 3 * kClosedLoopTrials; ++trial) {
        Suggestion next;
        next.closedLoopTime = tc;
        ControllerGains longer = g;
        longer.ti = std::min(model.lag, g.ti * kClosedLoopStretch);
        const bool helps = longer.ti > g.ti && p.Fill("SIMC", longer, next, true, false) &&
                           KeepsConstituents(next) && Overshoot(next) < 0.9 * Overshoot(now);
        if (!helps) {
            tc *= kClosedLoopStretch;
            const ControllerGains simc = SimcGains(model, tc, false);
            longer = {simc.kc, std::max(g.ti, simc.ti), 0};
            next = Suggestion{};
            next.closedLoopTime = tc;
            if (!p.Fill("SIMC", longer, next, true, false) || !KeepsConstituents(next))
                return std::nullopt;
        }
        g = longer;
        now = std::move(next);
        if (Overshoot(now) <= options.overshootLimit) {
            p.Fill("SIMC", g, now, true);
            if (Overshoot(now) <= options.overshootLimit) return now;
        }
    }
    return std::nullopt;
}

// The shortest tc from `first` on, lengthened by a fifth at a time, whose gains fit the fields:
// they fall as tc grows. Nothing when none does.
std::optional<double> FittingClosedLoopTime(const OvenModel& model, double first,
                                            SuggestionPredictor& p) {
    double tc = first;
    for (int trial = 0; trial < kFittingTrials; ++trial, tc *= kClosedLoopStretch)
        if (p.Fits(SimcGains(model, tc, p.Derivative()))) return tc;
    return std::nullopt;
}

}  // namespace

std::optional<Suggestion> SimcSuggestion(TuningAnalysis& a, const TuningOptions& options,
                                         SuggestionPredictor& p) {
    const OvenModel model = SimcModel(a.fit.Chosen().model, a.period, p.Derivative());
    const double wanted = options.closedLoopFactor * model.deadTime;
    const std::optional<double> fitting = FittingClosedLoopTime(model, wanted, p);
    if (!fitting) {
        a.notes.push_back("SIMC: its gains do not fit the fields (" +
                          FixedText(options.gainRange.least, 0) + " to " +
                          FixedText(options.gainRange.most, 0) + ") whatever tc: not offered.");
        return std::nullopt;
    }
    const double first = *fitting;
    std::optional<Suggestion> best;
    bool bestNoisy = false;
    for (int trial = 0; trial < kClosedLoopTrials; ++trial) {
        Suggestion s;
        s.closedLoopTime = first * std::pow(kClosedLoopStretch, trial);
        if (!p.Fill("SIMC", SimcGains(model, s.closedLoopTime, p.Derivative()), s, trial > 0,
                    false))
            break;
        if (trial > 0 && !KeepsConstituents(s)) break;
        // The noise-free run overshoots less than the noisy readings show: a quick first look.
        bool noisy = false;
        if (Overshoot(s) <= options.overshootLimit) {
            p.Fill("SIMC", s.gains, s, trial > 0);
            noisy = true;
        }
        if (!best || Overshoot(s) < Overshoot(*best)) {
            best = std::move(s);
            bestNoisy = noisy;
        }
        if (noisy && Overshoot(*best) <= options.overshootLimit) break;
    }
    if (!best) return best;
    if (!bestNoisy) p.Fill("SIMC", best->gains, *best, best->closedLoopTime > first);
    best->closedLoopDeadTime = model.deadTime;
    best->overshootFlagged = Overshoot(*best) > options.overshootLimit;
    if (!best->overshootFlagged && Unsteady(best->prediction)) Steadier(model, options, p, *best);
    // Where tc had to be lengthened for the overshoot, the integral time lengthened instead at
    // the first tc may hold it faster: the one predicted to err less is given.
    std::optional<Suggestion> longerTi;
    if (best->closedLoopTime > first || best->overshootFlagged)
        longerTi = LongerIntegralTime(model, first, options, p);
    if (longerTi &&
        (best->overshootFlagged || PredictedIae(a, *longerTi) < PredictedIae(a, *best))) {
        longerTi->closedLoopDeadTime = model.deadTime;
        const double ti = SimcGains(model, first, p.Derivative()).ti;
        a.notes.push_back("SIMC: Ti lengthened from " + FixedText(ti, 1) + " s to " +
                          FixedText(longerTi->gains.ti, 1) + " s at tc " +
                          FixedText(longerTi->closedLoopTime, 1) +
                          " s for a predicted overshoot of " + FixedText(Overshoot(*longerTi), 1) +
                          " % (at most " + FixedText(options.overshootLimit, 1) + " %)" +
                          (best->overshootFlagged ? ", where no tc alone holds it."
                                                  : ": faster than a longer tc."));
        if (first > wanted)
            a.notes.push_back("SIMC: tc lengthened from " + FixedText(wanted, 1) + " s to " +
                              FixedText(first, 1) + " s for its gains to fit the fields (" +
                              FixedText(options.gainRange.least, 0) + " to " +
                              FixedText(options.gainRange.most, 0) + ").");
        if (!longerTi->fieldAdjustment.empty())
            a.notes.push_back("SIMC: " + longerTi->fieldAdjustment + ".");
        return longerTi;
    }
    if (first > wanted)
        a.notes.push_back("SIMC: tc lengthened from " + FixedText(wanted, 1) + " s to " +
                          FixedText(first, 1) + " s for its gains to fit the fields (" +
                          FixedText(options.gainRange.least, 0) + " to " +
                          FixedText(options.gainRange.most, 0) + ").");
    if (!best->fieldAdjustment.empty()) a.notes.push_back("SIMC: " + best->fieldAdjustment + ".");
    if (best->overshootFlagged)
        a.notes.push_back("SIMC: predicted to overshoot by " + FixedText(Overshoot(*best), 1) +
                          " %, above " + FixedText(options.overshootLimit, 1) +
                          " %, whatever tc: the fields' steps are too coarse for the gains this "
                          "oven needs (try them with care).");
    else if (best->closedLoopTime > first)
        a.notes.push_back("SIMC: tc lengthened from " + FixedText(first, 1) + " s to " +
                          FixedText(best->closedLoopTime, 1) + " s for a predicted overshoot of " +
                          FixedText(Overshoot(*best), 1) + " % (at most " +
                          FixedText(options.overshootLimit, 1) + " %).");
    return best;
}

}  // namespace pidterm
