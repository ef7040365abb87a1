/*
 * Steps a scenario through simulated time, computing when each exchange starts and ends instead of
 * waiting for it. The loop in Run picks between a sample and a due save, and carries the end of
 * the last exchange along so that a save cannot begin inside one. Samples go to the result's list
 * and, through the recorder, into its text; events go only to the recorder. The recording clock
 * has to be set before a row is added, since rows take their time from it.
 */
#include "BatchRun.h"

#include <array>
#include <chrono>
#include <fstream>
#include <optional>

#include "BatchExchange.h"
#include "BatchRecording.h"
#include "RegulatorDevice.h"
#include "RunEvent.h"

namespace pidterm {

namespace {

using std::chrono::milliseconds;

// The order in which a save sends the nine values.
constexpr std::array<std::string_view, 9> kSendOrder = {"SET_T", "RR", "PG", "IG",     "DG",
                                                        "PL",    "IL", "DL", "PWM_RES"};

/// The terminal's side of a batch run: connects, samples, saves and records as the operator
/// and the terminal would, against the simulated regulator.
class BatchTerminal {
public:
    // The jitter draws from its own stream, derived from the scenario's seed, so a run repeats
    // exactly.
    BatchTerminal(const Scenario& scenario, const BatchOptions& options)
        : m_scenario(scenario),
          m_options(options),
          m_exchange(scenario),
          m_jitter(scenario.plant.seed ^ kBatchJitterStream),
          m_recording(m_result.recording, options.keepRecording) {}

    BatchResult Run() {
        const SimTime end = Seconds(m_scenario.duration);
        Record(RunEvent::Connected("regulator-sim", m_exchange.ReadFirstParams()));
        Record(RunEvent::Plain(RunEventKind::Start));
        if (m_options.keepSamples) {
            // An upper bound, as saves only take time away from sampling: 60 s reserves 301
            // places.
            m_result.samples.reserve(static_cast<std::size_t>(m_scenario.duration / 0.2) + 1);
        }
        SimTime started{0};
        SimTime busyUntil{0};
        std::size_t nextSave = 0;
        for (std::int64_t k = 1;; ++k) {
            // Counted from `started`, not from the previous tick, so one tick's jitter does not
            // delay the following ones.
            const SimTime tick = started + k * kBatchTick + Jitter();
            const bool saveDue = nextSave < m_scenario.saves.size() &&
                                 Seconds(m_scenario.saves[nextSave].at) <= tick;
            // Saves are taken in list order, and one due exactly at a tick goes before that tick's
            // sample. A save at or after `end` falls through to the break below, its tick being
            // past `end` too.
            if (saveDue && Seconds(m_scenario.saves[nextSave].at) < end) {
                // A save waits for the exchange under way: due at 1.05 s, with a sample sent at
                // 1.0 s, it starts at 1.173 s. One that fell due during the previous save follows
                // it directly.
                const SimTime at = std::max(busyUntil, Seconds(m_scenario.saves[nextSave].at));
                busyUntil = started = Save(at, m_scenario.saves[nextSave++]);
                // The loop's increment makes this 1, so the next sample comes a full tick after
                // the save's end.
                k = 0;
                continue;
            }
            // A sample must be complete by `end`: without jitter, a run of 1 s takes the one sent
            // at 0.8 s (done at 0.973 s) but not the one at 1.0 s.
            if (tick + kBatchSampleExchange > end) break;
            Sample(tick);
            busyUntil = tick + kBatchSampleExchange;
        }
        // A save begun before `end` may finish after it, and the closing rows must not be stamped
        // earlier than its own.
        At(std::max(end, busyUntil));
        Record(RunEvent::Plain(RunEventKind::Stop));
        Record(RunEvent::Plain(RunEventKind::End));
        // END, recorded just before, waits until the rows are written, so the recording is
        // complete when it is moved out.
        return std::move(m_result);
    }

private:
    static SimTime Seconds(double s) {
        return std::chrono::round<SimTime>(std::chrono::duration<double>(s));
    }

    SimTime Jitter() {
        if (m_scenario.jitterMs <= 0.0) return SimTime{0};
        return Seconds(m_jitter.Uniform() * m_scenario.jitterMs / 1000.0);
    }

    void At(SimTime t) { m_recording.SetNow(t); }

    void Record(const RunEvent& event) { m_recording.AddEvent(event); }

    void Sample(SimTime tick) {
        const RecordedSample reading = m_exchange.Get(tick, m_pointCounter);
        if (m_options.keepSamples) {
            m_result.samples.push_back(m_exchange.Kept(
                std::chrono::floor<milliseconds>(tick + kBatchSampleExchange), reading));
        }
        if (m_recording.Keeps()) {
            At(tick + kBatchSampleExchange);
            m_recording.AddSample(reading);
        }
        // Runs on across saves, so point numbers neither restart nor repeat within a run.
        ++m_pointCounter;
    }

    // STOP, the nine values one by one, the read-back, SAVE, START: when sampling starts again.
    SimTime Save(SimTime at, const ScheduledSave& save) {
        At(at);
        Record(RunEvent::Plain(RunEventKind::Stop));
        // Starts from what the regulator holds now, because all nine values are sent even when the
        // save changes only one.
        RegulatorParams fields = m_exchange.Device().Params();
        for (const ScheduledSave::Change& change : save.changes) {
            fields.*FindParamDef(change.keyword)->member = change.value;
        }
        ParamsSent sent;
        SimTime t = at;
        for (std::size_t i = 0; i < kSendOrder.size(); ++i) {
            const ParamDef& def = *FindParamDef(kSendOrder[i]);
            sent[i] = ParamText(def, fields.*def.member, m_exchange.Device().GainDecimals());
            m_exchange.Send(t, kSendOrder[i], sent[i]);
            t += kBatchSaveExchange;
        }
        m_exchange.ReadParams(t + kBatchParamsPause);
        At(t + kBatchParamsPause + kBatchParamsExchange);
        // Stamped as the terminal stamps it: when SET_T's OK! was read, the first exchange's end.
        RunEvent event = RunEvent::Save(sent, m_exchange.LastRead());
        // With nine exchanges of 221 ms, then 300 + 304 ms, the save lasts 2.593 s, and this is
        // 2.593 - 0.221 = 2.372 s.
        event.sinceSetPointTaken =
            std::chrono::duration<double>(m_recording.Now() - (at + kBatchSaveExchange)).count();
        Record(event);
        Record(RunEvent::Plain(RunEventKind::Start));
        // The recording's clock runs even when no rows are kept, so this time holds in either
        // case.
        return m_recording.Now();
    }

    const Scenario& m_scenario;
    BatchOptions m_options;
    BatchExchange m_exchange;
    SimRandom m_jitter;
    BatchResult m_result;
    // Must stay declared after m_result: it holds a reference into it and has to be destroyed
    // first.
    BatchRecording m_recording;  // into m_result.recording
    std::int64_t m_pointCounter = 0;
};

}  // namespace

BatchResult RunScenario(const Scenario& scenario, const BatchOptions& options) {
    return BatchTerminal(scenario, options).Run();
}

std::string RunScenarioToFile(const Scenario& scenario, const std::string& path) {
    const BatchResult result = RunScenario(scenario, {.keepSamples = false, .keepRecording = true});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << result.recording;
    // Closing flushes what is still buffered, so the check below also catches an error that shows
    // up only then.
    out.close();
    if (!out) return "cannot write " + path;
    return {};
}

}  // namespace pidterm
