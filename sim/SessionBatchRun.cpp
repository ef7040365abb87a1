#include "SessionBatchRun.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <limits>
#include <memory>

#include "FileRunRecorder.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RegulatorDevice.h"
#include "RunEvent.h"
#include "SamplingPeriod.h"

namespace pidterm {

namespace {

using std::chrono::milliseconds;

// The terminal's timing, as the batch run keeps it (BatchRun.cpp).
constexpr SimTime kTick = kSamplingPeriod;
constexpr SimTime kSampleExchange = milliseconds(170 + 3);
constexpr SimTime kSaveExchange = milliseconds(220 + 1);
constexpr SimTime kParamsPause = milliseconds(300);
constexpr SimTime kParamsExchange = milliseconds(300 + 4);
constexpr std::int64_t kWallStartMillis = 1767603600000;
constexpr std::uint64_t kJitterStream = 0x6A09E667F3BCC908ULL;
// How long the run goes on after the session ended: its last answer recorded.
constexpr double kTail = 30;

class SimulatedClock final : public RecordingClock {
public:
    SimTime now{0};

    std::chrono::steady_clock::time_point Steady() override {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(now));
    }
    std::chrono::system_clock::time_point Wall() override {
        return std::chrono::system_clock::time_point(milliseconds(kWallStartMillis)) +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(now);
    }
    std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point) override { return 0; }
};

class MemoryFiles final : public RecordingFileSystem {
public:
    explicit MemoryFiles(std::string& bytes) : m_bytes(bytes) {}

    std::string MakeFolder(const std::string&) override { return {}; }
    Created CreateNew(const std::string&, const std::string&) override {
        return {std::make_unique<File>(m_bytes), false, {}};
    }
    Opened OpenToRead(const std::string&) override { return {nullptr, "not kept"}; }

private:
    class File final : public RecordingFile {
    public:
        explicit File(std::string& bytes) : m_bytes(bytes) {}
        std::string Write(std::string_view bytes) override {
            m_bytes += bytes;
            return {};
        }
        std::string Sync() override { return {}; }

    private:
        std::string& m_bytes;
    };
    std::string& m_bytes;
};

template <std::size_t N>
std::array<std::int64_t, N> Integers(std::string_view answer) {
    std::array<std::int64_t, N> values{};
    for (std::int64_t& value : values) {
        const std::size_t space = answer.find(' ');
        if (space == std::string_view::npos) break;
        std::from_chars(answer.data(), answer.data() + space, value);
        answer.remove_prefix(space + 1);
    }
    return values;
}

double Seconds(SimTime t) {
    return std::chrono::duration<double>(t).count();
}

SimTime AtSeconds(double s) {
    return std::chrono::round<SimTime>(std::chrono::duration<double>(s));
}

/// The terminal with the session on it: samples, saves and records as the panel would.
class SessionTerminal final : public SelfTunePanel {
public:
    SessionTerminal(const Scenario& scenario, const SelfTuneSettings& settings,
                    const BatchOptions& options, const SessionScript& script)
        : m_scenario(scenario),
          m_options(options),
          m_script(script),
          m_device(scenario.params, {}, nullptr, scenario.plant, scenario.law),
          m_jitter(scenario.plant.seed ^ kJitterStream),
          m_files(m_result.run.recording),
          m_session(settings, *this, {}, script.analyser) {
        if (options.keepRecording)
            m_recorder = std::make_unique<FileRunRecorder>(
                "batch", FileRunRecorder::Services{m_files, m_clock},
                std::numeric_limits<std::size_t>::max(), std::chrono::milliseconds::max());
    }

    SessionBatchResult Run() {
        m_fracBits = static_cast<int>(Integers<1>(ReadParams(SimTime{0})[9] + ' ')[0] & 31);
        Record(RunEvent::Connected("regulator-sim", m_lastRead));
        Record(RunEvent::Plain(RunEventKind::Start));
        m_session.Begin(m_lastRead, 0);
        const double longest = m_session.Settings().longestSeconds + 1;
        SimTime started{0};
        SimTime end = AtSeconds(std::max(longest, m_scenario.duration));
        for (std::int64_t k = 1;; ++k) {
            const SimTime tick = started + k * kTick + Jitter();
            if (tick + kSampleExchange > end || m_lost) break;
            Sample(tick);
            if (m_script.afterSample) m_script.afterSample(m_session, Seconds(m_clock.now));
            if (m_resumeAt) {  // the session saved: sampling starts again after the save
                started = *m_resumeAt;
                m_resumeAt.reset();
                k = 0;
            }
            if (m_session.Over() && !m_overAt) {
                m_overAt = m_clock.now;
                end = std::min(end, m_clock.now + AtSeconds(kTail));
            }
        }
        if (!m_lost) {  // a lost link or a refused value ends the terminal at once
            At(std::max(end, m_clock.now));
            Record(RunEvent::Plain(RunEventKind::Stop));
            Record(RunEvent::Plain(RunEventKind::End));
        }
        m_result.summary = m_session.Summary();
        return std::move(m_result);
    }

    SaveOutcome Save(const FieldTexts& texts) override {
        ++m_saves;
        if (m_saves == m_script.loseLinkAtSave) {
            Record(RunEvent::Plain(RunEventKind::LinkLost));
            m_lost = true;
            return {SaveOutcome::Kind::LinkLost, {}, 0};
        }
        const SimTime at = m_clock.now;
        Record(RunEvent::Plain(RunEventKind::Stop));
        ParamsSent sent;
        SimTime t = at;
        bool refused = false;
        for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
            sent[i] = texts[static_cast<std::size_t>(kSaveOrder[i].field)];
            const std::string answer =
                m_device.Receive(t, std::string(kSaveOrder[i].keyword) + ' ' + sent[i] + " \r")
                    .answer;
            refused = refused || answer.find("OK!") == std::string::npos;
            t += kSaveExchange;
        }
        if (refused || m_saves == m_script.refuseAtSave) {
            Record(RunEvent::Refused(sent[0], texts[0], "ERR!"));
            m_lost = true;  // the terminal ends the program on a refused value
            return {SaveOutcome::Kind::Refused, {}, 0};
        }
        ReadParams(t + kParamsPause);
        At(t + kParamsPause + kParamsExchange);
        RunEvent event = RunEvent::Save(sent, m_lastRead);
        event.sinceSetPointTaken = Seconds(m_clock.now - (at + kSaveExchange));
        Record(event);
        Record(RunEvent::Plain(RunEventKind::Start));
        m_resumeAt = m_clock.now;
        return {SaveOutcome::Kind::Acknowledged, m_lastRead, Seconds(at + kSaveExchange)};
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

    void At(SimTime t) { m_clock.now = std::max(m_clock.now, t); }

    void Record(const RunEvent& event) {
        if (m_recorder) m_recorder->AddEvent(event);
    }

    const ParamsRead& ReadParams(SimTime sent) {
        const std::string answer = m_device.Receive(sent, "GET_ALL_PARAMS\r").answer;
        std::string_view rest = answer;
        for (std::string& token : m_lastRead) {
            const std::size_t space = rest.find(' ');
            token = std::string(rest.substr(0, space));
            rest.remove_prefix(std::min(space + 1, rest.size()));
        }
        return m_lastRead;
    }

    void Sample(SimTime tick) {
        const auto v = Integers<5>(m_device.Receive(tick, "GET\r").answer);
        const double temperature =
            static_cast<double>(v[0]) +
            static_cast<double>(v[1]) / static_cast<double>(1LL << m_fracBits);
        const SimTime stamped = std::chrono::floor<milliseconds>(tick + kSampleExchange);
        if (m_options.keepSamples)
            m_result.run.samples.push_back(
                {Seconds(stamped), temperature, static_cast<double>(v[2]),
                 static_cast<double>(v[3]), static_cast<double>(v[4]),
                 static_cast<double>(m_device.Params().setPoint), m_device.LastOutput().output,
                 m_device.MeasuredTruth(), Seconds(m_device.MeasuredAt())});
        At(tick + kSampleExchange);
        if (m_recorder)
            m_recorder->AddSample({m_pointCounter, temperature, static_cast<double>(v[2]),
                                   static_cast<double>(v[3]), static_cast<double>(v[4])});
        ++m_pointCounter;
        m_session.Sample({Seconds(stamped), temperature, static_cast<double>(v[2]),
                          static_cast<double>(v[3]), static_cast<double>(v[4])});
    }

    const Scenario& m_scenario;
    BatchOptions m_options;
    SessionScript m_script;
    int m_saves = 0;
    bool m_lost = false;  // the link lost or a value refused: the run ends there
    RegulatorDevice m_device;
    SimRandom m_jitter;
    SessionBatchResult m_result;
    SimulatedClock m_clock;
    MemoryFiles m_files;
    std::unique_ptr<FileRunRecorder> m_recorder;
    SelfTuneSession m_session;
    ParamsRead m_lastRead;
    int m_fracBits = kTFracBits;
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
