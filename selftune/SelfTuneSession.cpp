#include "SelfTuneSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "GainText.h"
#include "RecordingSamples.h"
#include "StepPrediction.h"

namespace pidterm {

namespace {

// Each goal's overshoot, percent: what the operator asked for at most on the set point step up,
// and what SIMC's tc is lengthened to, predicted. The predictions come within a point or so of
// the oven, and of a nonlinear oven's step up within one and a half, so each leaves room below
// what was asked.
struct GoalOvershoot {
    double asked;
    double predicted;
};

GoalOvershoot GoalOvershootsOf(SelfTuneGoal goal) {
    switch (goal) {
        case SelfTuneGoal::NoOvershoot:
            return {1, 0.5};
        case SelfTuneGoal::Overshoot5:
            return {5, 3.5};
        case SelfTuneGoal::FastestIn10:
            return {10, 8};
    }
    return {5, 3.5};
}

double OvershootLimitOf(SelfTuneGoal goal) {
    return GoalOvershootsOf(goal).predicted;
}

double GoalOvershootOf(SelfTuneGoal goal) {
    return GoalOvershootsOf(goal).asked;
}

// Points of the step a try may overshoot its prediction by.
constexpr double kOvershootBound = 2;

const char* GoalText(SelfTuneGoal goal) {
    switch (goal) {
        case SelfTuneGoal::NoOvershoot:
            return "no overshoot";
        case SelfTuneGoal::Overshoot5:
            return "at most 5 % overshoot";
        case SelfTuneGoal::FastestIn10:
            return "the fastest within 10 % overshoot";
    }
    return "";
}

std::string Number(double value, int decimals = 1) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Whole(double value) {
    return std::to_string(static_cast<long long>(std::llround(value)));
}

bool IsWhole(double value) {
    return std::isfinite(value) && std::fabs(value - std::round(value)) < 1e-9;
}

// Seconds the try's answer is recorded for: long enough for the predicted settling twice over
// (ten times T + L where it is not predicted to settle), and for the assistant to read the oven
// from it again should the try miss (it asks for 2 T + L).
double TryDuration(const Prediction& prediction, const OvenModel& model) {
    const double lags = model.lag + model.secondLag;
    const double settle = prediction.noiseFree.settlingTime.value_or(10 * (lags + model.deadTime));
    return std::clamp(std::max(2 * settle + 30, 3 * lags + 2 * model.deadTime), 60.0, 1800.0);
}

// Seconds kept back from the longest time when a try is planned: its own save and the one after
// it (the return to the working temperature, or a restore), a few seconds each.
constexpr double kSavesReserve = 10;
// A try is recorded for this long at least, even where the time left is shorter (the time
// limit then ends it as it ends any phase).
constexpr double kShortestTry = 10;

}  // namespace

// The overshoot of the set point step up, as the try tells it: the row's predicted, and what the
// try overshot its own prediction by, in proportion where its step was predicted to overshoot
// more (a heat-only oven's step back down overshoots far more than its step up, and the
// prediction knows it: a point more there is a small share).
double ProjectedStepOvershoot(const SelfTuneTry& t) {
    const double predicted = t.predicted.overshootPercent.value_or(0);
    const double excess = std::max(0.0, t.achieved.overshootPercent.value_or(0) - predicted);
    const double share = predicted > t.stepOvershoot ? t.stepOvershoot / predicted : 1.0;
    return t.stepOvershoot + excess * share;
}

namespace {

// Whether the step up `t` tells of goes beyond `goalOvershoot` percent where its row was predicted
// within it.
bool StepUpBeyond(const SelfTuneTry& t, double goalOvershoot) {
    return t.stepOvershoot <= goalOvershoot && ProjectedStepOvershoot(t) > goalOvershoot;
}

}  // namespace

// The try kept within its prediction's overshoot bound, but the step up it tells of goes beyond
// the goal, where it was predicted within: the model is right within its bounds and the gains
// are not good enough. (A try that missed its prediction by more is the model's miss: the oven
// read again holds its own. A row predicted beyond the goal was taken as the calmest there is.)
bool BeyondGoalAsPredicted(const SelfTuneTry& t, SelfTuneGoal goal) {
    const double missed =
        t.achieved.overshootPercent.value_or(0) - t.predicted.overshootPercent.value_or(0);
    return !(missed > kOvershootBound) && StepUpBeyond(t, GoalOvershootOf(goal));
}

// The predicted overshoot a refine's row is held to: beyond the goal as predicted, what the try
// adds to the step up's prediction comes off the goal's limit, since the oven read again may well
// err alike.
double RefineLimitOf(SelfTuneGoal goal, const SelfTuneTry& tried) {
    const double limit = OvershootLimitOf(goal);
    if (!BeyondGoalAsPredicted(tried, goal)) return limit;
    return std::max(0.0, limit - (ProjectedStepOvershoot(tried) - tried.stepOvershoot));
}

SelfTuneSettings DefaultSelfTuneSettings(double setPoint, double noiseBand) {
    SelfTuneSettings settings;
    settings.working = std::round(setPoint);
    settings.step = std::max(1.0, std::ceil(std::max(0.1 * setPoint, 2 * noiseBand)));
    settings.highest = settings.working + 2 * settings.step;
    return settings;
}

std::string SettingsProblem(const SelfTuneSettings& s, const ParamsRead& inForce) {
    const std::optional<double> setPoint = GainTextValue(inForce[kReadSetPoint]);
    if (!setPoint || std::fabs(*setPoint - s.working) > 1e-9)
        return "The working temperature must be the set point in force (" + inForce[kReadSetPoint] +
               "): save it first and let the oven rest there.";
    if (!IsWhole(s.working) || !IsWhole(s.step) || s.step <= 0)
        return "The working temperature and the step must be whole degrees, the step above 0.";
    if (s.working + s.step < s.setPointLeast || s.working + s.step > s.setPointMost)
        return "The step's set point " + Whole(s.working + s.step) +
               " is outside what the regulator takes.";
    if (!(s.working + s.step < s.highest))
        return "The step's set point must stay below the highest temperature allowed.";
    if (!(s.longestSeconds >= 60)) return "The session must be allowed at least a minute.";
    return {};
}

int AnnouncedSaves(const SelfTuneSettings& settings) {
    // The step, the gains and, with a try, the second try and its return: a restore replaces
    // whichever of them is not made.
    return settings.tryGains ? 4 : 2;
}

std::string PlanText(const SelfTuneSettings& s) {
    std::string text = "The session waits until the oven rests at " + Whole(s.working) +
                       " °C, then saves the set point " + Whole(s.working + s.step) +
                       " °C and records the answer until the oven's model is known. It "
                       "suggests gains for " +
                       GoalText(s.goal) + ".";
    if (s.tryGains)
        text +=
            " It saves them with the set point " + Whole(s.working) +
            " °C and checks the answer against its prediction and the goal; where it misses, it "
            "identifies the oven again and tries once more on a step up, then returns to " +
            Whole(s.working) +
            " °C. A try the longest time leaves too little for is "
            "recorded as far as it allows and its gains stay, judged on that.";
    else
        text += " It saves them with the set point " + Whole(s.working) + " °C.";
    text += " At most " + std::to_string(AnnouncedSaves(s)) + " saves (flash writes). Above " +
            Number(s.highest) + " °C or after " + Whole(s.longestSeconds / 60) +
            " minutes it stops; \"Stop the session\" restores the values in force before it.";
    return text;
}

const char* SelfTunePhaseName(SelfTunePhase phase) {
    switch (phase) {
        case SelfTunePhase::AtRest:
            return "AT_REST";
        case SelfTunePhase::Step:
            return "STEP";
        case SelfTunePhase::Suggest:
            return "SUGGEST";
        case SelfTunePhase::Try:
            return "TRY";
        case SelfTunePhase::Refine:
            return "REFINE";
        case SelfTunePhase::End:
            return "END";
        case SelfTunePhase::Aborted:
            return "ABORTED";
    }
    return "";
}

FieldTexts FieldTextsOf(const ParamsRead& read) {
    FieldTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = read[i];
    return texts;
}

Steadiness SteadinessOf(const RunSamples& run, std::size_t first, const SelfTuneSettings& s) {
    Steadiness r;
    r.window = kRestWindow;
    r.offsetLimit = 0.1 * s.step;
    r.driftLimit = 0.05 * s.step;
    r.spreadLimit = 0.1 * s.step;
    const std::size_t n = run.Size();
    if (n <= first) return r;
    const double now = run.seconds[n - 1];
    std::size_t k = n;
    while (k > first && now - run.seconds[k - 1] <= kRestWindow)
        --k;
    const double from = run.seconds[k];
    r.covered = k > first ? kRestWindow : now - from;
    // The least-squares line through the window, times from its first sample.
    double st = 0, sy = 0, stt = 0, sty = 0;
    const double m = static_cast<double>(n - k);
    for (std::size_t j = k; j < n; ++j) {
        const double t = run.seconds[j] - from;
        st += t;
        sy += run.temperature[j];
        stt += t * t;
        sty += t * run.temperature[j];
    }
    r.mean = sy / m;
    const double var = stt - st * st / m;
    const double slope = var > 0 ? (sty - st * sy / m) / var : 0;
    r.drift = slope * kRestWindow;
    double ss = 0;
    for (std::size_t j = k; j < n; ++j) {
        const double e = run.temperature[j] - (r.mean + slope * (run.seconds[j] - from - st / m));
        ss += e * e;
    }
    r.spread = std::sqrt(ss / m);
    r.steady = r.covered >= kRestWindow && std::fabs(r.mean - s.working) <= r.offsetLimit &&
               std::fabs(r.drift) <= r.driftLimit && r.spread <= r.spreadLimit;
    return r;
}

std::string ModelsDisagree(const OvenModel& step, const OvenModel& tried) {
    const double lags = step.lag + step.secondLag;
    const double triedLags = tried.lag + tried.secondLag;
    std::string differ;
    if (std::fabs(tried.gain - step.gain) > 0.25 * step.gain)
        differ += "K " + Number(tried.gain, 4) + " against " + Number(step.gain, 4) + "; ";
    if (std::fabs(triedLags - lags) > 0.4 * lags)
        differ += "T " + Number(triedLags) + " s against " + Number(lags) + " s; ";
    if (std::fabs(tried.deadTime - step.deadTime) > std::max(2.0, 0.5 * step.deadTime))
        differ += "L " + Number(tried.deadTime) + " s against " + Number(step.deadTime) + " s; ";
    if (!differ.empty()) differ.resize(differ.size() - 2);
    return differ;
}

bool ModelKnown(const std::vector<ModelEstimate>& e) {
    if (e.empty() || !e.back().explains) return false;
    const ModelEstimate& last = e.back();
    if (last.seconds >= 6 * (last.lag + last.deadTime)) return true;
    if (e.size() < 3) return false;
    const auto within = [](double a, double b, double share, double floor) {
        return std::fabs(a - b) <= std::max(share * std::fabs(b), floor);
    };
    for (std::size_t i = e.size() - 3; i + 1 < e.size(); ++i) {
        const ModelEstimate& x = e[i];
        if (!x.explains || !within(x.gain, last.gain, 0.03, 0) ||
            !within(x.lag, last.lag, 0.05, 0) || !within(x.deadTime, last.deadTime, 0.10, 1))
            return false;
    }
    return true;
}

bool StepTellsNoMore(const std::vector<ModelEstimate>& e, double secondsLeft) {
    constexpr std::size_t kFailing = 3;
    if (e.size() < kFailing) return false;
    const ModelEstimate& last = e.back();
    for (std::size_t i = e.size() - kFailing; i < e.size(); ++i)
        if (e[i].explains) return false;
    const double times = last.lag + last.deadTime;
    if (!(times > 0) || !(last.seconds >= 6 * times)) return false;
    // Only where the integral's law is what is missing: anything else may yet come right.
    if (!(last.integralScaleError > last.integralScaleNeeded)) return false;
    // Its scale's error now against four T + L before: the rate it shrinks at, and the time that
    // takes to the bar.
    // Estimates where the integral's scale was not read yet tell no rate: without one read four
    // T + L before, the step goes on.
    const ModelEstimate* before = nullptr;
    for (const ModelEstimate& x : e)
        if (x.seconds <= last.seconds - 4 * times && x.integralScaleError > 0) before = &x;
    if (before == nullptr) return false;
    const double span = last.seconds - before->seconds;
    if (!(before->integralScaleError > last.integralScaleError)) return true;
    // The rate is a difference of two noisy errors: it may be three times what it reads before
    // the step is given up on.
    constexpr double kRateDoubt = 3;
    const double rate = std::log(before->integralScaleError / last.integralScaleError) / span;
    const double needed = std::log(last.integralScaleError / last.integralScaleNeeded) / rate;
    return !(needed <= kRateDoubt * secondsLeft);
}

void JudgeTry(SelfTuneTry& t, double goalOvershoot) {
    std::string miss;
    const double achieved = t.achieved.overshootPercent.value_or(0);
    const double predicted = t.predicted.overshootPercent.value_or(0);
    if (achieved > predicted + kOvershootBound)
        miss += "overshoot " + Number(achieved) + " % against " + Number(predicted) + " %; ";
    else if (StepUpBeyond(t, goalOvershoot))
        miss += "overshoot " + Number(achieved) + " % against " + Number(predicted) +
                " %: the step up's predicted " + Number(t.stepOvershoot) + " % would be " +
                Number(ProjectedStepOvershoot(t)) + " %, beyond the goal's " +
                Number(goalOvershoot, 0) + " %; ";
    const std::optional<double>& ps = t.predicted.settlingTime;
    const std::optional<double>& as = t.achieved.settlingTime;
    const bool withinSpread = as && t.predictedSettlingMost > 0 &&
                              *as >= t.predictedSettlingLeast - 1e-9 &&
                              *as <= t.predictedSettlingMost + 1e-9;
    if (ps && (!as || (std::fabs(*as - *ps) > std::max(0.3 * *ps, 10.0) && !withinSpread)))
        miss += "settling " + (as ? Number(*as, 0) + " s" : std::string("not reached")) +
                " against " + Number(*ps, 0) + " s; ";
    if (t.achievedIae > 1.25 * t.predictedIae + 1e-9)
        miss += "IAE " + Number(t.achievedIae) + " against " + Number(t.predictedIae) + "; ";
    if (!miss.empty()) miss.resize(miss.size() - 2);
    t.miss = miss;
    t.met = miss.empty();
}

SelfTuneSession::SelfTuneSession(const SelfTuneSettings& settings, SelfTunePanel& panel,
                                 const TuningOptions& assistant, StepAnalyser* analyser)
    : m_settings(settings),
      m_panel(panel),
      m_options(assistant),
      m_analyser(analyser != nullptr ? analyser : &m_inline) {
    m_options.overshootLimit = OvershootLimitOf(settings.goal);
    m_options.gainRange = settings.gainRange;
    m_summary.savesAnnounced = AnnouncedSaves(settings);
}

bool SelfTuneSession::Over() const {
    return Phase() == SelfTunePhase::End || Phase() == SelfTunePhase::Aborted;
}

const TuningAnalysis* SelfTuneSession::Analysis() const {
    return m_summary.analysis ? &*m_summary.analysis : nullptr;
}

void SelfTuneSession::Enter(SelfTunePhase phase, const std::string& detail) {
    m_summary.phase = phase;
    m_phaseSample = m_run.Size();
    m_panel.Mark(phase, detail);
}

void SelfTuneSession::Begin(const ParamsRead& inForce, double now) {
    if (m_begun) return;
    m_begun = true;
    m_summary.before = m_summary.lastAcknowledged = inForce;
    m_summary.startSeconds = m_lastSeconds = now;
    m_setPoint = GainTextValue(inForce[kReadSetPoint]).value_or(0);
    m_run.settings.push_back(SettingsOf(inForce));
    const std::string problem = SettingsProblem(m_settings, inForce);
    if (!problem.empty()) {
        Finish(SelfTunePhase::Aborted, SelfTuneStop::Operator, problem);
        return;
    }
    Enter(SelfTunePhase::AtRest,
          "working " + Whole(m_settings.working) + " step " + Whole(m_settings.step) + " highest " +
              Number(m_settings.highest) + " saves " + std::to_string(m_summary.savesAnnounced));
}

// The limits every call judges first: the highest temperature and the time.
bool SelfTuneSession::Guarded(double now) {
    m_lastSeconds = std::max(m_lastSeconds, now);
    if (now - m_summary.startSeconds > m_settings.longestSeconds) {
        Abort(SelfTuneStop::TimeUp,
              "The longest time (" + Whole(m_settings.longestSeconds / 60) + " min) passed.");
        return false;
    }
    return true;
}

void SelfTuneSession::Sample(const SessionSample& sample) {
    if (!m_begun || Over()) return;
    m_run.seconds.push_back(sample.seconds);
    m_run.temperature.push_back(sample.temperature);
    m_run.proportional.push_back(sample.p);
    m_run.integral.push_back(sample.i);
    m_run.differential.push_back(sample.d);
    m_run.setPoint.push_back(m_setPoint);
    m_run.settingsIndex.push_back(m_run.settings.size() - 1);
    // The median of the newest three: one spiking reading does not stop the session, two do.
    m_recent[m_readings++ % m_recent.size()] = sample.temperature;
    if (m_readings >= m_recent.size()) {
        std::array<double, 3> sorted = m_recent;
        std::sort(sorted.begin(), sorted.end());
        if (sorted[1] > m_settings.highest) {
            Abort(SelfTuneStop::TooHot, "The temperature " + Number(sorted[1]) +
                                            " °C went above the highest allowed, " +
                                            Number(m_settings.highest) + " °C.");
            return;
        }
    }
    if (!Guarded(sample.seconds)) return;
    Poll();
    if (Over()) return;
    switch (Phase()) {
        case SelfTunePhase::AtRest:
            m_rest = SteadinessOf(m_run, m_phaseSample, m_settings);
            if (m_rest.steady) {
                FieldTexts texts = FieldTextsOf(m_summary.lastAcknowledged);
                texts[static_cast<std::size_t>(ParamField::T)] =
                    Whole(m_settings.working + m_settings.step);
                if (!SaveTexts(texts)) return;
                m_summary.firstSaveSeconds = m_phaseSeconds;
                m_nextEstimate = m_phaseSeconds + 15;
                Enter(SelfTunePhase::Step, "SET_T " + texts[0]);
            }
            break;
        case SelfTunePhase::Step:
            StepSample(sample.seconds);
            break;
        case SelfTunePhase::Try:
        case SelfTunePhase::Refine:
            TrySample(sample);
            break;
        default:
            break;
    }
}

void SelfTuneSession::Tick(double now) {
    if (!m_begun || Over()) return;
    if (Guarded(now)) Poll();
}

void SelfTuneSession::LinkLost(double now) {
    if (!m_begun || Over()) return;
    m_linkLost = true;
    m_lastSeconds = std::max(m_lastSeconds, now);
    Finish(SelfTunePhase::Aborted, SelfTuneStop::LinkLost,
           "The link was lost; nothing more was sent.");
}

// Every text a save sends is one the regulator takes: the set point whole and in its range,
// the gains as their fields take them, the rest as the regulator itself reported them.
bool SelfTuneSession::TextsAccepted(const FieldTexts& texts, std::string* why) const {
    const auto refuse = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    const std::optional<double> t = GainTextValue(texts[0]);
    if (!t || !IsWhole(*t) || *t < m_settings.setPointLeast || *t > m_settings.setPointMost)
        return refuse("The set point " + texts[0] + " is not one the regulator takes.");
    for (ParamField f : {ParamField::PG, ParamField::IG, ParamField::DG}) {
        const std::string& text = texts[static_cast<std::size_t>(f)];
        if (text != m_summary.lastAcknowledged[static_cast<std::size_t>(f)] &&
            !FieldTakes(text, m_settings.gainRange))
            return refuse("The gain " + text + " is outside what its field takes.");
    }
    for (ParamField f :
         {ParamField::PL, ParamField::IL, ParamField::DL, ParamField::RR, ParamField::PWM}) {
        const std::size_t i = static_cast<std::size_t>(f);
        if (texts[i] != m_summary.lastAcknowledged[i] && texts[i] != m_summary.before[i])
            return refuse("Only the set point and the gains are changed.");
    }
    return true;
}

bool SelfTuneSession::SaveTexts(const FieldTexts& texts) {
    std::string why;
    if (m_summary.savesMade >= m_summary.savesAnnounced) {
        Finish(SelfTunePhase::Aborted, SelfTuneStop::Refused,
               "No save left of the " + std::to_string(m_summary.savesAnnounced) +
                   " announced; nothing more was sent.");
        return false;
    }
    if (!TextsAccepted(texts, &why)) {
        Abort(SelfTuneStop::Refused, why);
        return false;
    }
    ++m_summary.savesMade;
    const SelfTunePanel::SaveOutcome outcome = m_panel.Save(texts);
    switch (outcome.kind) {
        case SelfTunePanel::SaveOutcome::Kind::Acknowledged:
            break;
        case SelfTunePanel::SaveOutcome::Kind::LinkLost:
            m_linkLost = true;
            Finish(SelfTunePhase::Aborted, SelfTuneStop::LinkLost,
                   "The link was lost during a save; nothing more was sent.");
            return false;
        case SelfTunePanel::SaveOutcome::Kind::Refused:
            Finish(SelfTunePhase::Aborted, SelfTuneStop::Refused,
                   "The regulator refused a value; nothing more was sent.");
            return false;
    }
    m_summary.lastAcknowledged = outcome.read;
    m_setPoint = GainTextValue(outcome.read[kReadSetPoint]).value_or(m_setPoint);
    m_run.settings.push_back(SettingsOf(outcome.read));
    m_run.saves.push_back(outcome.setPointTaken);
    m_phaseSeconds = outcome.setPointTaken;
    m_lastSeconds = std::max(m_lastSeconds, outcome.setPointTaken);
    return true;
}

void SelfTuneSession::StepSample(double now) {
    if (Preparing() || now < m_nextEstimate) return;
    const std::vector<StepSpan> steps = StepsOf(m_run);
    if (steps.empty() || steps.back().change < m_phaseSample) return;
    auto work = std::make_shared<Work>();
    m_work = work;
    m_awaiting = Awaiting::Estimate;
    m_requestedAt = now;
    // The next estimate is due from the request on, whatever the analysis takes.
    m_nextEstimate = now + 5;
    m_analyser->Run([work, run = m_run, step = steps.back(), options = m_options] {
        work->analysis = AnalyseStep(run, step, options);
    });
    Poll();
}

void SelfTuneSession::Estimated(TuningAnalysis analysis, double at) {
    const OvenModel& model = analysis.fit.Chosen().model;
    ModelEstimate estimate;
    estimate.seconds = at - m_phaseSeconds;
    estimate.gain = model.gain;
    estimate.lag = model.lag + model.secondLag;
    estimate.deadTime = model.deadTime;
    estimate.explains = analysis.refusal.empty() && !analysis.suggestions.empty();
    estimate.refusal = analysis.refusal;
    estimate.integralScaleError = analysis.law.integral.scaleError;
    estimate.integralScaleNeeded = analysis.integralScaleNeeded;
    m_estimates.push_back(estimate);
    m_latest = std::move(analysis);
    // Estimated again after a tenth of T + L, every 5 to 30 s: the analysis costs a tenth of a
    // second.
    m_nextEstimate = at + std::clamp(0.1 * (estimate.lag + estimate.deadTime), 5.0, 30.0);
    if (ModelKnown(m_estimates)) {
        Suggest();
    } else if (StepTellsNoMore(m_estimates, TimeLeftForATry())) {
        const ModelEstimate& last = m_estimates.back();
        Abort(SelfTuneStop::NoModel,
              "The step was recorded for " + Number(last.seconds, 0) +
                  " s, six times the oven's T + L, and its analysis still gives no gains (" +
                  (last.refusal.empty() ? std::string("no rows") : last.refusal) +
                  "), and its integral's law would not be read within the longest time: "
                  "recording longer would tell no more.");
    }
}

std::size_t GoalRowOf(const TuningAnalysis& a, SelfTuneGoal goal, std::string* note,
                      std::optional<double> overshootLimit) {
    const double limit = overshootLimit.value_or(OvershootLimitOf(goal));
    std::optional<std::size_t> fastest, calmest;
    double fastestIae = 0, calmestOvershoot = 0;
    for (std::size_t i = 0; i < a.suggestions.size(); ++i) {
        const Prediction& p = a.suggestions[i].prediction;
        const double overshoot = p.report.overshootPercent.value_or(0);
        // The IAE of the oven's temperature in a noisy run where there is one: a loop so tight
        // that the readings' noise keeps it busy at rest errs there too, which the noise-free
        // run never shows.
        const std::vector<double>& run =
            p.typicalTemperature.empty() ? p.temperature : p.typicalTemperature;
        double iae = 0;
        for (double v : run)
            iae += std::fabs(a.step.to - v);
        if (!calmest || overshoot < calmestOvershoot) {
            calmest = i;
            calmestOvershoot = overshoot;
        }
        if (overshoot <= limit && (!fastest || iae < fastestIae)) {
            fastest = i;
            fastestIae = iae;
        }
    }
    if (fastest) return *fastest;
    if (note && calmest)
        *note =
            "No row is predicted within the goal's overshoot (the fields' steps allow no "
            "gentler gains); the row predicted to overshoot least, " +
            Number(calmestOvershoot) + " %, was taken.";
    return calmest.value_or(0);
}

void SelfTuneSession::Suggest() {
    m_summary.analysis = m_latest;
    ++m_analysesGiven;
    const TuningAnalysis& a = *m_summary.analysis;
    m_goalRow = GoalRowOf(a, m_settings.goal, &m_goalNote);
    const OvenModel& model = a.fit.Chosen().model;
    std::string detail = "K " + Number(model.gain, 4) + " T " +
                         Number(model.lag + model.secondLag) + " L " + Number(model.deadTime);
    if (!a.suggestions.empty()) {
        const Suggestion& row = a.suggestions[m_goalRow];
        detail +=
            " " + row.rule + " PG " + row.propGain + " IG " + row.intlGain + " DG " + row.deriGain;
    }
    Enter(SelfTunePhase::Suggest, detail);
    if (m_settings.goOnWithGoalRow) {
        std::string why;
        if (!Accept(m_goalRow, &why) && !Over()) Abort(SelfTuneStop::NoModel, why);
    }
}

FieldTexts SelfTuneSession::WithGains(double setPoint, const Suggestion& row) const {
    FieldTexts texts = FieldTextsOf(m_summary.lastAcknowledged);
    texts[static_cast<std::size_t>(ParamField::T)] = Whole(setPoint);
    texts[static_cast<std::size_t>(ParamField::PG)] = row.propGain;
    texts[static_cast<std::size_t>(ParamField::IG)] = row.intlGain;
    texts[static_cast<std::size_t>(ParamField::DG)] = row.deriGain;
    return texts;
}

bool SelfTuneSession::Accept(std::size_t row, std::string* why) {
    if (Phase() != SelfTunePhase::Suggest || !m_summary.analysis) return false;
    if (Preparing()) {
        if (why) *why = "The row taken is still being predicted.";
        return false;
    }
    const TuningAnalysis& a = *m_summary.analysis;
    if (row >= a.suggestions.size()) {
        if (why) *why = "There is no such row.";
        return false;
    }
    const Suggestion& s = a.suggestions[row];
    if (!TextsAccepted(WithGains(m_settings.working, s), why)) return false;
    if (!m_settings.tryGains) {
        if (!SaveTexts(WithGains(m_settings.working, s))) return true;
        m_summary.gainsInForceSeconds = m_phaseSeconds;
        Finish(SelfTunePhase::End, std::nullopt, "The gains of " + s.rule + " are in force.");
        return true;
    }
    RequestTry(row, m_settings.working + m_settings.step, m_settings.working, SelfTunePhase::Try);
    return true;
}

namespace {

// The row's answer to the step `from` -> `to` predicted on the analysis's model, as the assistant
// predicts, from `start` degrees with the values `inForce` but for the row's gains, and how long
// a try of it is recorded for. Its first sample is set when its save is made.
SelfTuneTry PredictTry(const TuningAnalysis& a, const Suggestion& s, const ParamsRead& inForce,
                       double start, double from, double to, const TuningOptions& options,
                       double* duration, double longest = std::numeric_limits<double>::infinity()) {
    const OvenModel& model = a.fit.Chosen().model;
    const bool derivative = a.law.differential.Usable();
    const LawScales scales{a.law.proportional.scale, a.law.integral.scale,
                           derivative ? a.law.differential.scale : 1};
    RegulatorSettings tried = SettingsOf(inForce);
    if (!a.law.rangeLaw) tried.range = std::numeric_limits<double>::infinity();
    tried.propGain = GainTextValue(s.propGain).value_or(0);
    tried.intlGain = GainTextValue(s.intlGain).value_or(0);
    tried.deriGain = GainTextValue(s.deriGain).value_or(0);
    PredictedStep step{from, to, start, a.period > 0 ? a.period : 0.2, 600};
    step.noise = a.measuredReport.noise > 0 ? a.measuredReport.noise / 3 : a.fit.noise;
    step.resolution = a.resolution;
    // The settling the first prediction gives sets how long the try is recorded for, within
    // the time the session has left: it is judged against its prediction over the same span.
    const double full = TryDuration(PredictStep(model, tried, scales, step, options.band), model);
    step.duration = std::max(kShortestTry, std::min(full, longest));
    const Prediction prediction = PredictStep(model, tried, scales, step, options.band);
    if (duration) *duration = step.duration;

    SelfTuneTry t;
    t.recordedFor = step.duration;
    t.cut = step.duration < full;
    t.rule = s.rule;
    // The step up's overshoot: a try up is one; a try back down takes the row's prediction on the
    // analysed step, which is the session's step up.
    t.stepOvershoot = to > from || !(a.step.to > a.step.from)
                          ? prediction.report.overshootPercent.value_or(0)
                          : s.prediction.report.overshootPercent.value_or(0);
    t.propGain = s.propGain;
    t.intlGain = s.intlGain;
    t.deriGain = s.deriGain;
    t.from = from;
    t.to = to;
    // The try is measured by its readings, so it is held against the prediction as read.
    t.predicted = prediction.asRead;
    // Both what the oven's temperature and what its readings may show.
    std::vector<double> settlings = prediction.noisySettling;
    settlings.insert(settlings.end(), prediction.readSettling.begin(),
                     prediction.readSettling.end());
    for (double settling : settlings) {
        if (!std::isfinite(settling)) continue;
        if (t.predictedSettlingMost == 0) t.predictedSettlingLeast = settling;
        t.predictedSettlingLeast = std::min(t.predictedSettlingLeast, settling);
        t.predictedSettlingMost = std::max(t.predictedSettlingMost, settling);
    }
    t.predictedTemperature = prediction.temperature;
    t.period = step.period;
    for (double v : prediction.temperature)
        t.predictedIae += std::fabs(to - v) * step.period;
    return t;
}

// Why the gains in force (`inForce`, tried as `rule`) stay on the oven read again: predicted
// within the goal on the step up and no slower than the goal's row of the new analysis would
// be; or, where their try was seen `beyondGoal`, that row not predicted gentler than they are
// (to overshoot less, or as little and no faster: the model has just erred on the gentle side,
// and a row it reads as rougher is not tried); empty when the row is to be tried.
std::string GainsInForceStay(const TuningAnalysis& again, const SelfTuneSettings& settings,
                             const ParamsRead& inForce, const std::string& rule, double start,
                             const TuningOptions& options, bool beyondGoal) {
    std::string note;
    const std::size_t row = GoalRowOf(again, settings.goal, &note, options.overshootLimit);
    if (row >= again.suggestions.size()) return {};
    const double up = settings.working + settings.step;
    Suggestion current;
    current.rule = rule;
    current.propGain = inForce[1];
    current.intlGain = inForce[2];
    current.deriGain = inForce[3];
    const SelfTuneTry kept =
        PredictTry(again, current, inForce, start, settings.working, up, options, nullptr);
    const SelfTuneTry next = PredictTry(again, again.suggestions[row], inForce, start,
                                        settings.working, up, options, nullptr);
    const double keptOvershoot = kept.predicted.overshootPercent.value_or(0);
    const double nextOvershoot = next.predicted.overshootPercent.value_or(0);
    if (beyondGoal) {
        if (nextOvershoot < keptOvershoot ||
            (nextOvershoot == keptOvershoot && next.predictedIae >= kept.predictedIae))
            return {};
        return "the goal's row of the oven read again is predicted no gentler than the gains in "
               "force (overshoot " +
               Number(nextOvershoot) + " % against " + Number(keptOvershoot) + " %, IAE " +
               Number(next.predictedIae) + " against " + Number(kept.predictedIae) + ")";
    }
    if (keptOvershoot > options.overshootLimit || kept.predictedIae > next.predictedIae) return {};
    return "the gains in force are predicted within the goal and no slower on it (IAE " +
           Number(kept.predictedIae) + " against " + Number(next.predictedIae) + ")";
}

}  // namespace

// The row's try predicted on the analyser; its save is made once the prediction is there.
void SelfTuneSession::RequestTry(std::size_t row, double from, double to, SelfTunePhase phase) {
    auto work = std::make_shared<Work>();
    work->row = row;
    m_work = work;
    m_awaiting = Awaiting::Try;
    m_tryPhase = phase;
    const double start = m_run.temperature.empty() ? from : m_run.temperature.back();
    m_analyser->Run([work, analysis = *m_summary.analysis, inForce = m_summary.lastAcknowledged,
                     start, from, to, options = m_options, left = TimeLeftForATry()] {
        work->tried = PredictTry(analysis, analysis.suggestions[work->row], inForce, start, from,
                                 to, options, &work->duration, left);
    });
    Poll();
}

// Saves the row with the try's set point and starts recording the answer against its
// prediction.
void SelfTuneSession::StartTry(SelfTuneTry t, double duration, std::size_t row,
                               SelfTunePhase phase) {
    const Suggestion& s = m_summary.analysis->suggestions[row];
    const FieldTexts texts = WithGains(t.to, s);
    if (!SaveTexts(texts)) return;
    m_summary.gainsInForceSeconds = m_phaseSeconds;
    t.firstSample = m_run.Size();
    const double from = t.from, to = t.to;
    const std::string recorded =
        " for " + Whole(duration) + " s" + (t.cut ? " (cut to the longest time)" : "");
    m_summary.tries.push_back(std::move(t));
    m_response.emplace(m_options.band);
    m_response->Change(m_run.Size(), m_phaseSeconds, from, to);
    m_tryEnd = m_phaseSeconds + duration;
    Enter(phase, s.rule + " PG " + s.propGain + " IG " + s.intlGain + " DG " + s.deriGain +
                     " SET_T " + texts[0] + recorded);
}

// The analyser's work taken once it is done: the step's estimate, a try to save, the refine's
// outcome.
void SelfTuneSession::Poll() {
    if (m_awaiting == Awaiting::Nothing || !m_analyser->Done()) return;
    const Awaiting done = std::exchange(m_awaiting, Awaiting::Nothing);
    const std::shared_ptr<Work> work = std::exchange(m_work, nullptr);
    if (Over()) return;
    switch (done) {
        case Awaiting::Estimate:
            if (work->analysis) Estimated(std::move(*work->analysis), m_requestedAt);
            break;
        case Awaiting::Try:
            if (work->tried)
                StartTry(std::move(*work->tried), work->duration, work->row, m_tryPhase);
            break;
        case Awaiting::Refine:
            m_work = work;
            Refined();
            m_work.reset();
            break;
        case Awaiting::Nothing:
            break;
    }
}

void SelfTuneSession::TrySample(const SessionSample& sample) {
    SelfTuneTry& t = m_summary.tries.back();
    if (t.done) return;
    const std::size_t k = m_run.Size() - 1;
    m_response->Add(k, sample.seconds, sample.temperature);
    // The error's integral from the change, each sample's error held until the next.
    const double since = k > m_phaseSample ? m_run.seconds[k - 1] : m_phaseSeconds;
    t.achievedIae += std::fabs(t.to - sample.temperature) * std::max(0.0, sample.seconds - since);
    if (const StepReport* report = m_response->Current()) t.achieved = *report;
    if (sample.seconds >= m_tryEnd) TryDone();
}

void SelfTuneSession::TryDone() {
    SelfTuneTry& t = m_summary.tries.back();
    t.done = true;
    JudgeTry(t, GoalOvershootOf(m_settings.goal));
    // A try cut short by the longest time leaves none for a second: its gains stay, judged on
    // what was seen, rather than an hour's work undone by a restore.
    if (Phase() == SelfTunePhase::Try && !t.met && !t.cut) {
        Refine();
        return;
    }
    if (Phase() == SelfTunePhase::Refine) {
        // The second try was a step up: back to the working temperature with its gains.
        FieldTexts texts = FieldTextsOf(m_summary.lastAcknowledged);
        texts[static_cast<std::size_t>(ParamField::T)] = Whole(m_settings.working);
        if (!SaveTexts(texts)) return;
    }
    std::string why =
        t.met ? "The gains met their prediction." : "The gains missed: " + t.miss + ".";
    if (t.cut)
        why += " The longest time left " + Whole(t.recordedFor) +
               " s for the try's answer, less than it needs: judged on that, the gains stay.";
    Finish(SelfTunePhase::End, std::nullopt, why);
}

// Seconds a try planned now may be recorded for: what is left of the longest time, less its
// saves.
double SelfTuneSession::TimeLeftForATry() const {
    return m_settings.longestSeconds - (m_lastSeconds - m_summary.startSeconds) - kSavesReserve;
}

// The try missed: the oven identified again from the try's step, closed loop under known gains
// (the law read over both steps), on the analyser; Refined() goes on once it is done.
void SelfTuneSession::Refine() {
    auto work = std::make_shared<Work>();
    m_work = work;
    m_awaiting = Awaiting::Refine;
    const double start = m_run.temperature.empty() ? m_settings.working : m_run.temperature.back();
    TuningOptions options = m_options;
    const SelfTuneTry& tried = m_summary.tries.back();
    options.overshootLimit = RefineLimitOf(m_settings.goal, tried);
    // Gains seen beyond the goal as predicted do not stay on the word of the same model.
    const bool beyondGoal = BeyondGoalAsPredicted(tried, m_settings.goal);
    m_analyser->Run([work, run = m_run, stepModel = m_summary.analysis->fit.Chosen().model,
                     settings = m_settings, inForce = m_summary.lastAcknowledged, rule = tried.rule,
                     start, options, beyondGoal, left = TimeLeftForATry()] {
        const std::vector<StepSpan> steps = StepsOf(run);
        work->why = "no step";
        if (steps.empty()) return;
        TuningAnalysis again = AnalyseStep(run, steps.back(), options);
        if (!again.refusal.empty() || again.suggestions.empty()) {
            work->why = again.refusal.empty() ? "no gains" : again.refusal;
        } else if (const std::string differ = ModelsDisagree(stepModel, again.fit.Chosen().model);
                   !differ.empty()) {
            work->why = "the try's step reads another oven: " + differ;
        } else if (const std::string stay =
                       GainsInForceStay(again, settings, inForce, rule, start, options, beyondGoal);
                   !stay.empty()) {
            work->why = stay;
        } else {
            // Where that model agrees with the step's, the goal's row of that analysis is
            // tried on a step up, unless it is the gains in force: trying them again would
            // cost two saves and tell nothing the try did not.
            work->row = GoalRowOf(again, settings.goal, &work->note, options.overshootLimit);
            const Suggestion& row = again.suggestions[work->row];
            if (row.propGain == inForce[1] && row.intlGain == inForce[2] &&
                row.deriGain == inForce[3]) {
                work->why = "the goal's row of the oven read again is the gains in force";
            } else {
                work->why.clear();
                work->tried =
                    PredictTry(again, row, inForce, start, settings.working,
                               settings.working + settings.step, options, &work->duration, left);
                work->analysis = std::move(again);
            }
        }
    });
    Poll();
}

void SelfTuneSession::Refined() {
    Work& work = *m_work;
    std::string why = work.why;
    if (work.analysis && work.tried) {
        m_summary.analysis = std::move(work.analysis);
        ++m_analysesGiven;
        m_goalRow = work.row;
        m_goalNote = work.note;
        const FieldTexts texts =
            WithGains(work.tried->to, m_summary.analysis->suggestions[work.row]);
        if (TextsAccepted(texts, &why)) {
            StartTry(std::move(*work.tried), work.duration, work.row, SelfTunePhase::Refine);
            return;
        }
    }
    Finish(SelfTunePhase::End, std::nullopt,
           "The gains missed (" + m_summary.tries.back().miss +
               "); identified again, nothing better to try (" + why + "), so they stay.");
}

void SelfTuneSession::Decline() {
    if (Phase() != SelfTunePhase::Suggest) return;
    Abort(SelfTuneStop::Declined, "The operator declined the suggestions.");
}

void SelfTuneSession::Stop(SelfTuneStop reason) {
    if (!m_begun || Over()) return;
    const char* what = reason == SelfTuneStop::WindowClosed ? "The session window was closed."
                       : reason == SelfTuneStop::Exit       ? "The program was ended."
                                                            : "The operator stopped the session.";
    Abort(reason, what);
}

// Restores the values in force before the session with one save, where a save was made and the
// link allows, then ends.
void SelfTuneSession::Abort(SelfTuneStop reason, const std::string& why) {
    if (Over()) return;
    const bool changed = m_summary.savesMade > 0 && !m_linkLost && reason != SelfTuneStop::Refused;
    std::string text = why;
    if (changed) {
        const FieldTexts before = FieldTextsOf(m_summary.before);
        m_summary.stop = reason;  // a save that fails below says its own reason
        if (m_summary.savesMade >= m_summary.savesAnnounced) {
            text += " No save was left to restore the values before.";
        } else if (SaveTexts(before)) {
            m_summary.restored = true;
            m_summary.gainsInForceSeconds = 0;
            text += " The values in force before were restored.";
        } else {
            return;  // the failed save ended the session and said why
        }
    } else if (m_summary.savesMade == 0) {
        text += " Nothing had been saved.";
    }
    Finish(SelfTunePhase::Aborted, reason, text);
}

void SelfTuneSession::Finish(SelfTunePhase phase, std::optional<SelfTuneStop> stop,
                             const std::string& why) {
    if (Over()) return;
    m_summary.stop = stop;
    m_summary.endSeconds = m_lastSeconds;
    m_summary.text = why;
    m_summary.text += "\n" + SummaryText();
    Enter(phase, why);
}

std::string SelfTuneSession::SummaryText() const {
    const SelfTuneSummary& s = m_summary;
    const ParamsRead& r = s.lastAcknowledged;
    std::string text = "Saves: " + std::to_string(s.savesMade) + " of " +
                       std::to_string(s.savesAnnounced) + " announced.\n";
    text += "Last acknowledged: SET_T " + r[0] + ", PG " + r[1] + ", IG " + r[2] + ", DG " + r[3] +
            ".\n";
    text += "Before: SET_T " + s.before[0] + ", PG " + s.before[1] + ", IG " + s.before[2] +
            ", DG " + s.before[3] + ".\n";
    for (std::size_t i = 0; i < s.tries.size(); ++i) {
        const SelfTuneTry& t = s.tries[i];
        text += "Try " + std::to_string(i + 1) + " (" + t.rule + " PG " + t.propGain + " IG " +
                t.intlGain + " DG " + t.deriGain + "): overshoot " +
                Number(t.achieved.overshootPercent.value_or(0)) + " % (predicted " +
                Number(t.predicted.overshootPercent.value_or(0)) + " %), IAE " +
                Number(t.achievedIae) + " (predicted " + Number(t.predictedIae) + ")" +
                (t.done ? (t.met ? ", met." : ", missed: " + t.miss + ".") : ", not finished.") +
                "\n";
    }
    if (!m_goalNote.empty()) text += m_goalNote + "\n";
    text += "Time: " + Number((m_lastSeconds - s.startSeconds) / 60) + " min.";
    return text;
}

}  // namespace pidterm
