#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FieldGains.h"
#include "ParamField.h"
#include "RunEvent.h"
#include "RunSamples.h"
#include "StepAnalyser.h"
#include "StepReport.h"
#include "StepResponse.h"
#include "TuningAssistant.h"

namespace pidterm {

/// What the operator wants of the gains the session chooses.
enum class SelfTuneGoal {
    NoOvershoot,  ///< "No overshoot": SIMC held to a predicted overshoot of 0.5 %
    Overshoot5,   ///< "At most 5 % overshoot": SIMC held to 3.5 % predicted
    FastestIn10,  ///< "Fastest within 10 %": SIMC held to 8 % predicted
};

/// The operator's choices, given before the session starts.
struct SelfTuneSettings {
    double working = 0;  ///< degrees; the set point in force at the start
    double step = 0;     ///< degrees, up from `working`; at least twice the noise band
    double highest = 0;  ///< degrees; above it the session stops and restores
    double longestSeconds = 3600;
    SelfTuneGoal goal = SelfTuneGoal::Overshoot5;
    /// Try the gains chosen on a step back to the working temperature and check them against
    /// their prediction (and once more where they miss). Without, the gains are saved with the
    /// working set point and the session ends.
    bool tryGains = true;
    /// Go on with the goal's row without waiting for the operator's choice.
    bool goOnWithGoalRow = false;
    /// What the gain fields take: a row outside it is never saved.
    GainRange gainRange;
    /// The set points the regulator takes, whole degrees (the documented regulator's 0 to 250).
    double setPointLeast = 0;
    double setPointMost = 250;
};

/// The operator's defaults for a set point in force and the readings' noise band (degrees):
/// the step 10 % of the set point and at least twice the band, the highest allowed working + 2 ×
/// step, 60 minutes.
SelfTuneSettings DefaultSelfTuneSettings(double setPoint, double noiseBand);

/// Why the session cannot start with these settings and the set point in force (`inForce`,
/// the regulator's own text): empty when it can. The working temperature must be the set point
/// in force (the oven rests there before the step), the step must be positive and leave the step's
/// set point below the highest allowed, the time at least a minute.
std::string SettingsProblem(const SelfTuneSettings& settings, const ParamsRead& inForce);

/// How many saves (flash writes) the session makes at most with these settings: the step, the
/// gains and, with tryGains, a second try and its return to the working temperature; a
/// restore on an abort is within the number. Never above 4.
int AnnouncedSaves(const SelfTuneSettings& settings);

/// The short text the window shows before the start: what will happen, how many saves, and that
/// "Stop the session" restores the values in force before it.
std::string PlanText(const SelfTuneSettings& settings);

/// The session's phases, in the order they come. End and Aborted are final.
enum class SelfTunePhase {
    AtRest,   ///< waiting for the oven to rest at the working temperature
    Step,     ///< SET_T = working + step saved; recording the answer until the model is known
    Suggest,  ///< the analysis and its rows; waiting for the operator's row (or the goal's)
    Try,      ///< the gains saved with SET_T = working; holding the answer against its prediction
    Refine,   ///< identified again from the try's step; the new gains tried on a step up
    End,      ///< the gains chosen and the working set point in force (or all as before)
    Aborted,  ///< stopped: the values in force before restored where the link allowed
};

/// The phase's name in its SESSION row: AT_REST, STEP, SUGGEST, TRY, REFINE, END, ABORTED.
const char* SelfTunePhaseName(SelfTunePhase phase);

/// Why a session was stopped.
enum class SelfTuneStop {
    Operator,      ///< "Stop the session"
    WindowClosed,  ///< the session window closed while it ran
    Exit,          ///< EXIT or the program's end
    TooHot,        ///< a reading above the highest allowed temperature
    TimeUp,        ///< the longest time passed
    LinkLost,      ///< the link was lost (nothing can be restored)
    Refused,       ///< the regulator refused a value (nothing more is sent)
    Declined,      ///< the operator declined the suggestions
    NoModel,       ///< the analysis gave no gains by the time the step was over
};

/// The nine texts a save puts in the fields, indexed by ParamField (T, PG, IG, DG, PL, IL, DL, RR,
/// PWM: the order the regulator reads them back in).
using FieldTexts = std::array<std::string, 9>;

/// The nine values of a read as the texts a save puts in the fields.
FieldTexts FieldTextsOf(const ParamsRead& read);

/// What the session asks of the control panel: a save made as the operator makes one. The
/// session calls it from its own calls (Sample, Tick, Accept, Decline, Stop), never otherwise.
class SelfTunePanel {
public:
    virtual ~SelfTunePanel() = default;

    struct SaveOutcome {
        enum class Kind {
            Acknowledged,  ///< all nine acknowledged and read back
            LinkLost,      ///< the link was lost before or during the save
            Refused,       ///< a value came back without OK! (live, the program ends instead)
        };
        Kind kind = Kind::Acknowledged;
        /// Acknowledged: the ten values read back after the save.
        ParamsRead read;
        /// Acknowledged: when the regulator took SET_T (the SAVE row's time), on the samples'
        /// clock.
        double setPointTaken = 0;
    };

    /// STOP when sampling runs, the nine texts in the fields, SAVE, START again: the same
    /// exchanges, pauses and recording rows as the operator's buttons. Returns when the save is
    /// over. Every text is one the regulator takes (the session checks before it calls).
    virtual SaveOutcome Save(const FieldTexts& texts) = 0;

    /// Reports a SESSION row (the phase entered and a short detail) through the panel, so the
    /// recording and the graphs take it as they take the operator's events.
    virtual void Mark(SelfTunePhase phase, const std::string& detail) = 0;
};

/// What the steadiness test found over its window of the newest samples.
struct Steadiness {
    double window = 0;  ///< seconds the test needs; the samples cover `covered` of them
    double covered = 0;
    double mean = 0;    ///< degrees
    double drift = 0;   ///< degrees over the window, from the least-squares slope
    double spread = 0;  ///< degrees, the standard deviation about that line
    /// The limits stated: |mean - working|, |drift| and spread under these, over a whole window.
    double offsetLimit = 0;
    double driftLimit = 0;
    double spreadLimit = 0;
    bool steady = false;
};

/// One estimate of the oven while the step runs (the model converging).
struct ModelEstimate {
    double seconds = 0;     ///< after the step's save
    double gain = 0;        ///< K, degrees per output count
    double lag = 0;         ///< T, seconds
    double deadTime = 0;    ///< L, seconds
    bool explains = false;  ///< the fit explains the data and the step is long enough
    /// Why it gives no gains (the analysis's refusal); empty where it explains.
    std::string refusal;
    /// The integral's law read so far: its scale's relative standard error (0 where not read).
    double integralScaleError = 0;
    /// The error the analysis's rows need it within (TuningAnalysis::integralScaleNeeded).
    double integralScaleNeeded = kMostLawScaleError;
};

/// One try of a row's gains: what it was predicted to give and what it gave.
struct SelfTuneTry {
    std::string rule;
    std::string propGain, intlGain, deriGain;
    double from = 0, to = 0;  ///< the try's set point step
    /// The predicted answer without noise, one value every `period` seconds from the try's
    /// save; the try's first sample is Run()'s `firstSample`.
    std::vector<double> predictedTemperature;
    double period = 0.2;
    std::size_t firstSample = 0;
    StepReport predicted;
    double predictedIae = 0;
    /// The row's overshoot on the set point step up as the analysis predicted it, percent: what
    /// the goal is about, where the try's own step (back down) may overshoot otherwise.
    double stepOvershoot = 0;
    /// Seconds the answer is recorded for, and whether that is less than the try needs (twice
    /// its predicted settling, and 3 T + 2 L to read the oven from again): cut to the time the
    /// longest time left. A cut try is judged over what it recorded, and not refined.
    double recordedFor = 0;
    bool cut = false;
    /// The settling times the prediction cannot tell apart (seconds; its noisy runs' temperature
    /// against the band a fifth narrower and wider, and their readings, the finite ones): where a
    /// slow tail or a peak grazes the band they lie far apart, and an achieved settling between
    /// them agrees with the model.
    double predictedSettlingLeast = 0, predictedSettlingMost = 0;
    /// Filled as the answer comes in; `done` once it settled or its time was up.
    StepReport achieved;
    double achievedIae = 0;
    bool done = false;
    /// Whether the achieved figures are within the stated bounds of the predicted (overshoot
    /// within 2 points, settling within 30 % and 10 s or within the predicted settling's spread,
    /// IAE within 25 %) and the goal (JudgeTry); `miss` says which not.
    bool met = false;
    std::string miss;
};

/// What the session did, for the summary and the report.
struct SelfTuneSummary {
    SelfTunePhase phase = SelfTunePhase::AtRest;  ///< End or Aborted once over
    std::optional<SelfTuneStop> stop;             ///< why, when aborted or declined
    std::string text;                             ///< lines for the window and the report
    int savesMade = 0;
    int savesAnnounced = 0;
    ParamsRead before;               ///< the values in force at the start
    ParamsRead lastAcknowledged;     ///< what the regulator last read back
    bool restored = false;           ///< the values before were saved again
    double startSeconds = 0;         ///< Begin's time
    double firstSaveSeconds = 0;     ///< the step's save
    double gainsInForceSeconds = 0;  ///< when the final gains were acknowledged; 0 for none
    double endSeconds = 0;
    std::optional<TuningAnalysis> analysis;  ///< the last analysis made
    std::vector<SelfTuneTry> tries;
};

/// A sample as the session takes it: the recording's seconds, the temperature as read and the
/// three constituents.
struct SessionSample {
    double seconds = 0;
    double temperature = 0;
    double p = 0, i = 0, d = 0;
};

/// The steadiness test at `now` over the samples of `run` from `first` on: the newest
/// `window` seconds (kRestWindow) must be covered, their mean within a tenth of the step of the
/// working temperature, the least-squares drift across the window under a twentieth of the step
/// and the spread about that line under a tenth of it.
Steadiness SteadinessOf(const RunSamples& run, std::size_t first, const SelfTuneSettings& settings);

/// The window of the steadiness test: twice the longest dead time the assistant fits, so that an
/// oven still answering an earlier change shows as drift.
inline constexpr double kRestWindow = 120;

/// The row GoalRow() gives for `analysis`: of the rows predicted within `overshootLimit` (percent;
/// by default the goal's own) the one whose noisy run errs least, else the calmest; `note` says
/// when none is predicted within it.
std::size_t GoalRowOf(const TuningAnalysis& analysis, SelfTuneGoal goal, std::string* note,
                      std::optional<double> overshootLimit = std::nullopt);

/// Whether the model is known: the newest three estimates all explain the data and agree, K
/// within 3 %, T within 5 %, L within 10 % or a second; or, settled, the newest explains it and
/// the step has run for six times its T + L.
bool ModelKnown(const std::vector<ModelEstimate>& estimates);

/// Whether the step has nothing more to tell: its newest three estimates give no gains, the
/// newest comes six times its oven's T + L after the save (the answer long settled), the
/// integral's law is what is missing (its scale's error above the bar), and at the rate that error
/// shrank over the last four T + L, taken thrice over, it would not reach the bar within
/// `secondsLeft` (at rest the integral moves by less than its counts' rounding, so waiting adds
/// nothing).
bool StepTellsNoMore(const std::vector<ModelEstimate>& estimates, double secondsLeft);

/// Where the model read from the try's step differs from the step's by more than the two may
/// (K by 25 %, T + T2 by 40 %, L by half or 2 s), what differs; empty when they agree. A try's step
/// that reads another oven (a heat-only oven cooling on its own, say) is not refined from.
std::string ModelsDisagree(const OvenModel& step, const OvenModel& tried);

/// The overshoot of the set point step up as the finished try `tried` tells it, percent: the
/// row's predicted (`stepOvershoot`), and what the try overshot its own prediction by, in
/// proportion where its step was predicted to overshoot more than the step up.
double ProjectedStepOvershoot(const SelfTuneTry& tried);

/// Whether `tried` kept within its prediction's overshoot bound, its row predicted within the
/// goal, while the step up it tells of goes beyond the goal: the gains, not the model, fall short.
bool BeyondGoalAsPredicted(const SelfTuneTry& tried, SelfTuneGoal goal);

/// The predicted overshoot a refine after `tried` holds SIMC's tc and the goal's row to, percent:
/// the goal's own (0.5, 3.5 or 8), less what the try adds to the step up's prediction where it
/// was beyond the goal as predicted; never below 0.
double RefineLimitOf(SelfTuneGoal goal, const SelfTuneTry& tried);

/// Judges a finished try: `met` and `miss` from the achieved figures against the predicted
/// (overshoot within 2 points of the step, settling within 30 % or 10 s, IAE within 25 %) and
/// against the goal: the step up's predicted overshoot (`stepOvershoot`) and the points the try
/// overshot its own prediction by beyond `goalOvershoot`, percent, misses.
void JudgeTry(SelfTuneTry& tried, double goalOvershoot = std::numeric_limits<double>::infinity());

/// "Tune the oven for me": makes its own step, identifies the oven with the tuning assistant,
/// suggests gains for the goal, tries them and checks them against their prediction, through the
/// operator's own saves. Driven by the run's samples, the clock (the samples' seconds) and the
/// saves' outcomes; it lays nothing out.
///
/// Safety: a reading above `highest`, the time limit, Stop() and a declined suggestion each
/// restore the values in force at Begin with one save, where the link allows; a lost link ends
/// the session with nothing sent; a refused value ends it with nothing more sent. No value leaves
/// the fields' ranges and no more saves are made than AnnouncedSaves().
class SelfTuneSession {
public:
    /// `panel` and `analyser` must outlive the session; without an analyser the step is
    /// analysed on the caller's thread (InlineStepAnalyser).
    SelfTuneSession(const SelfTuneSettings& settings, SelfTunePanel& panel,
                    const TuningOptions& assistant = {}, StepAnalyser* analyser = nullptr);

    /// Starts at rest: `inForce` is the regulator's last read (its ten values), `now` the
    /// samples' clock. SettingsProblem must be empty (else the session is aborted at once and
    /// nothing is sent).
    void Begin(const ParamsRead& inForce, double now);

    /// One sample, in time order. May save (the step, the try, a restore).
    void Sample(const SessionSample& sample);

    /// The clock between samples (the window's second timer): the time limit is judged here too.
    void Tick(double now);

    /// The link was lost: the session ends (Aborted, LinkLost) and sends nothing more, even when
    /// the link comes back.
    void LinkLost(double now);

    /// Suggest: the operator takes row `row` of Analysis()->suggestions. False, and nothing
    /// happens, when the row is not there, its gains leave the fields' range (`why` says so) or
    /// a row taken is still being predicted (Preparing()). With a try, its prediction runs on
    /// the analyser and the try's save is made on the sample or tick that finds it done (at
    /// once with the inline analyser).
    bool Accept(std::size_t row, std::string* why = nullptr);

    /// Whether the analyser's work is under way: the step's analysis, the try's prediction of a
    /// row taken, or the refine's. Its result is taken on a later Sample or Tick.
    bool Preparing() const { return m_awaiting != Awaiting::Nothing; }

    /// Suggest: the operator declines; the values before are restored and the session ends.
    void Decline();

    /// "Stop the session", the window closed or EXIT: restores the values before (one save)
    /// unless over or the link is lost. Nothing once over.
    void Stop(SelfTuneStop reason);

    SelfTunePhase Phase() const { return m_summary.phase; }
    bool Over() const;
    const SelfTuneSettings& Settings() const { return m_settings; }

    /// At rest: the steadiness test on the newest samples.
    const Steadiness& Rest() const { return m_rest; }
    /// Step and later: the model's estimates so far, oldest first.
    const std::vector<ModelEstimate>& Estimates() const { return m_estimates; }
    /// Suggest and later: the analysis (the suggestion rows); null before.
    const TuningAnalysis* Analysis() const;
    /// How many analyses Analysis() has given so far: 1 from Suggest on, 2 once a refine gave
    /// rows of its own (the same address, other rows: a window compares this).
    int AnalysesGiven() const { return m_analysesGiven; }
    /// The row for the goal in Analysis()->suggestions: the one predicted fastest (least IAE of
    /// the oven's temperature in its prediction's noisy run, else its noise-free one) among those
    /// predicted within the goal's overshoot (0.5, 4 or 8 %, below the operator's 1, 5 or 10 % by
    /// the predictions' point or so), else the one predicted to overshoot least.
    std::size_t GoalRow() const { return m_goalRow; }
    /// Try and Refine: the tries so far, achieved against predicted.
    const std::vector<SelfTuneTry>& Tries() const { return m_summary.tries; }
    /// The run as the session saw it, for the report's graph.
    const RunSamples& Run() const { return m_run; }
    const SelfTuneSummary& Summary() const { return m_summary; }

private:
    void Enter(SelfTunePhase phase, const std::string& detail);
    bool Guarded(double now);
    void Finish(SelfTunePhase phase, std::optional<SelfTuneStop> stop, const std::string& why);
    void Abort(SelfTuneStop reason, const std::string& why);
    bool SaveTexts(const FieldTexts& texts);
    bool TextsAccepted(const FieldTexts& texts, std::string* why) const;
    FieldTexts WithGains(double setPoint, const Suggestion& row) const;
    void StepSample(double now);
    void Estimated(TuningAnalysis analysis, double now);
    void Suggest();
    void RequestTry(std::size_t row, double from, double to, SelfTunePhase phase);
    void StartTry(SelfTuneTry tried, double duration, std::size_t row, SelfTunePhase phase);
    void Poll();
    void TrySample(const SessionSample& sample);
    void TryDone();
    void Refine();
    void Refined();
    double TimeLeftForATry() const;
    std::string SummaryText() const;

    SelfTuneSettings m_settings;
    SelfTunePanel& m_panel;
    TuningOptions m_options;
    InlineStepAnalyser m_inline;
    StepAnalyser* m_analyser;
    // The analyser's work under way and what it writes, read once the analyser is done with it.
    enum class Awaiting { Nothing, Estimate, Try, Refine };
    struct Work {
        std::optional<TuningAnalysis> analysis;  // the step's, or the refine's to go on with
        std::optional<SelfTuneTry> tried;        // the try predicted
        double duration = 0;                     // how long it is recorded for
        std::size_t row = 0;                     // the row it tries
        std::string note;                        // the refine: the goal row's note
        std::string why;                         // the refine: why nothing is tried
    };
    Awaiting m_awaiting = Awaiting::Nothing;
    std::shared_ptr<Work> m_work;
    SelfTunePhase m_tryPhase = SelfTunePhase::Try;  // the try under preparation's phase
    double m_requestedAt = 0;  // the newest sample's seconds at the step analysis's request
    RunSamples m_run;
    Steadiness m_rest;
    std::vector<ModelEstimate> m_estimates;
    std::size_t m_goalRow = 0;
    int m_analysesGiven = 0;
    SelfTuneSummary m_summary;
    bool m_begun = false;
    bool m_linkLost = false;
    double m_setPoint = 0;          // SET_T in force, as a number
    std::size_t m_phaseSample = 0;  // the first sample of the phase under way
    double m_phaseSeconds = 0;      // when its save was acknowledged
    double m_nextEstimate = 0;
    std::optional<TuningAnalysis> m_latest;  // the newest analysis of the step
    // The try under way: its answer's report as the samples come, and until when it runs.
    std::optional<StepResponse> m_response;
    double m_tryEnd = 0;
    double m_lastSeconds = 0;
    std::array<double, 3> m_recent{};  // the newest readings, for the highest allowed
    std::size_t m_readings = 0;
    std::string m_goalNote;  // why the goal's row misses the goal, when it does
};

}  // namespace pidterm
