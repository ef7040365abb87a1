/*
 * Plays a tuning session against a simulated regulator in simulated time and records it.
 * SessionTerminal drives the session and is also the panel the session calls back. Its loop hands
 * over one sample per tick; a call to Save moves the clock on and leaves m_resumeAt or m_lost
 * behind, which the loop reads once control is back. The clock lives in the recording, so events
 * and samples share one time line.
 */
#include "SessionBatchRun.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "BatchExchange.h"
#include "BatchRecording.h"
#include "RegulatorDevice.h"
#include "RunEvent.h"

namespace pidterm {

namespace {

using std::chrono::milliseconds;

// How long the run goes on after the session ended: its last answer recorded.
constexpr double kTail = 30;

double Seconds(SimTime t) {
    return std::chrono::duration<double>(t).count();
}

// Rounds to the nearest SimTime step; a plain cast would cut toward zero and could land one step
// early.
SimTime AtSeconds(double s) {
    return std::chrono::round<SimTime>(std::chrono::duration<double>(s));
}

/// The terminal with the session on it: samples, saves and records as the panel would.
class SessionTerminal final : public SelfTunePanel {
public:
    // Members are initialised in the order they are declared: m_result has to precede m_recording,
    // which writes into it. The scenario is held by reference and must outlive the run.
    SessionTerminal(const Scenario& scenario, const SelfTuneSettings& settings,
                    const BatchOptions& options, const SessionScript& script)
        : m_scenario(scenario),
          m_options(options),
          m_script(script),
          m_exchange(scenario),
          m_jitter(scenario.plant.seed ^ kBatchJitterStream),
          m_recording(m_result.run.recording, options.keepRecording),
          m_session(settings, *this, {}, script.analyser) {}

    // Good for one call, since the result is moved out at the end.
    SessionBatchResult Run() {
        const ParamsRead& read = m_exchange.ReadFirstParams();
        Record(RunEvent::Connected("regulator-sim", read));
        Record(RunEvent::Plain(RunEventKind::Start));
        m_session.Begin(read, 0);
        const double longest = m_session.Settings().longestSeconds + 1;
        SimTime started{0};
        SimTime end = AtSeconds(std::max(longest, m_scenario.duration));
        for (std::int64_t k = 1;; ++k) {
            // Counted from `started` rather than from the previous sample, so one tick's jitter
            // does not shift the later ones.
            const SimTime tick = started + k * kBatchTick + Jitter();
            if (tick + kBatchSampleExchange > end || m_lost) break;
            Sample(tick);
            if (m_script.afterSample) m_script.afterSample(m_session, Seconds(Now()));
            if (m_resumeAt) {  // the session saved: sampling starts again after the save
                started = *m_resumeAt;
                m_resumeAt.reset();
                // The loop's ++k makes this 1, so the next sample comes one tick after the START
                // that followed the save.
                k = 0;
            }
            if (m_session.Over() && !m_overAt) {
                m_overAt = Now();
                // The end can only move closer. With longestSeconds 7200 and a duration of 600 it
                // starts at 7201 s; a session over at 2000 s brings it to 2030 s. m_overAt makes
                // sure this happens once.
                end = std::min(end, Now() + AtSeconds(kTail));
            }
        }
        if (!m_lost) {  // a lost link or a refused value ends the terminal at once
            At(std::max(end, Now()));
            Record(RunEvent::Plain(RunEventKind::Stop));
            Record(RunEvent::Plain(RunEventKind::End));
        }
        m_result.summary = m_session.Summary();
        return std::move(m_result);
    }

    SaveOutcome Save(const FieldTexts& texts) override {
        // Counted from 1, so a script value of 0 matches no save.
        ++m_saves;
        if (m_saves == m_script.loseLinkAtSave) {
            Record(RunEvent::Plain(RunEventKind::LinkLost));
            m_lost = true;
            return {SaveOutcome::Kind::LinkLost, {}, 0};
        }
        const SimTime at = Now();
        Record(RunEvent::Plain(RunEventKind::Stop));
        ParamsSent sent;
        SimTime t = at;
        bool refused = false;
        for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
            sent[i] = texts[static_cast<std::size_t>(kSaveOrder[i].field)];
            const std::string answer = m_exchange.Send(t, kSaveOrder[i].keyword, sent[i]);
            refused = refused || answer.find("OK!") == std::string::npos;
            t += kBatchSaveExchange;
        }
        // By now all the values have been sent, so a refusal asked for by the script still leaves
        // them with the regulator.
        if (refused || m_saves == m_script.refuseAtSave) {
            Record(RunEvent::Refused(sent[0], texts[0], "ERR!"));
            m_lost = true;  // the terminal ends the program on a refused value
            return {SaveOutcome::Kind::Refused, {}, 0};
        }
        const ParamsRead& read = m_exchange.ReadParams(t + kBatchParamsPause);
        At(t + kBatchParamsPause + kBatchParamsExchange);
        RunEvent event = RunEvent::Save(sent, read);
        // The first value's exchange ends at `at + kBatchSaveExchange`. With nine values the
        // difference is eight more exchanges, the pause and the read-back.
        event.sinceSetPointTaken = Seconds(Now() - (at + kBatchSaveExchange));
        Record(event);
        Record(RunEvent::Plain(RunEventKind::Start));
        m_resumeAt = Now();
        return {SaveOutcome::Kind::Acknowledged, read, Seconds(at + kBatchSaveExchange)};
    }

    void Mark(SelfTunePhase phase, const std::string& detail) override {
        m_result.phases.push_back(phase);
        Record(RunEvent::Session(SelfTunePhaseName(phase), detail));
    }

private:
    SimTime Jitter() {
        if (m_scenario.jitterMs <= 0.0) return SimTime{0};
        return AtSeconds(m_jitter.Uniform() * m_scenario.jitterMs / 1000.0);
    }

    SimTime Now() const { return m_recording.Now(); }
    // The clock never runs backwards, even when asked for an earlier time.
    void At(SimTime t) { m_recording.SetNow(std::max(Now(), t)); }

    void Record(const RunEvent& event) { m_recording.AddEvent(event); }

    void Sample(SimTime tick) {
        const RecordedSample reading = m_exchange.Get(tick, m_pointCounter);
        const SimTime stamped = std::chrono::floor<milliseconds>(tick + kBatchSampleExchange);
        if (m_options.keepSamples)
            m_result.run.samples.push_back(m_exchange.Kept(stamped, reading));
        At(tick + kBatchSampleExchange);
        m_recording.AddSample(reading);
        ++m_pointCounter;
        // Comes last because the session may answer with a save, which starts from Now() and must
        // find this sample already recorded.
        m_session.Sample({Seconds(stamped), reading.temperature, reading.proportional,
                          reading.integral, reading.differential});
    }

    const Scenario& m_scenario;
    BatchOptions m_options;
    SessionScript m_script;
    int m_saves = 0;
    bool m_lost = false;  // the link lost or a value refused: the run ends there
    BatchExchange m_exchange;
    SimRandom m_jitter;
    SessionBatchResult m_result;
    BatchRecording m_recording;  // into m_result.run.recording
    SelfTuneSession m_session;
    std::int64_t m_pointCounter = 0;
    std::optional<SimTime> m_resumeAt;
    std::optional<SimTime> m_overAt;
};

}  // namespace

SelfTuneSettings ScenarioSessionSettings(const Scenario& scenario, SelfTuneGoal goal) {
    SelfTuneSettings settings =
        DefaultSelfTuneSettings(scenario.params.setPoint, 3 * scenario.plant.noiseSigma);
    settings.goal = goal;
    settings.goOnWithGoalRow = true;
    return settings;
}

SessionBatchResult RunSession(const Scenario& scenario, const SelfTuneSettings& settings,
                              const BatchOptions& options, const SessionScript& script) {
    return SessionTerminal(scenario, settings, options, script).Run();
}

}  // namespace pidterm
