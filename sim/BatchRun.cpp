#include "BatchRun.h"

#include <array>
#include <charconv>
#include <chrono>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "FileRunRecorder.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RegulatorDevice.h"
#include "RunEvent.h"
#include "SamplingPeriod.h"

namespace pidterm {

namespace {

using std::chrono::milliseconds;

// The terminal's own timing: its sampling timer and the pauses of its protocol, plus the time
// the answer's bytes take on the line at 115200 bit/s.
constexpr SimTime kTick = kSamplingPeriod;
constexpr SimTime kSampleExchange = milliseconds(170 + 3);
constexpr SimTime kSaveExchange = milliseconds(220 + 1);
constexpr SimTime kParamsPause = milliseconds(300);
constexpr SimTime kParamsExchange = milliseconds(300 + 4);
// 2026-01-05T09:00:00Z: the wall time of switch-on, the same for every run.
constexpr std::int64_t kWallStartMillis = 1767603600000;
// The jitter has its own random numbers, so turning it on leaves the oven's noise as it was.
constexpr std::uint64_t kJitterStream = 0x6A09E667F3BCC908ULL;

// The order in which a save sends the nine values.
constexpr std::array<std::string_view, 9> kSendOrder = {"SET_T", "RR", "PG", "IG",     "DG",
                                                        "PL",    "IL", "DL", "PWM_RES"};

/// The recorder's clocks, at the simulated time.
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

/// One recording file, in memory.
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

/// Up to `N` integer tokens of an answer, each followed by a space.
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

/// The terminal's side of a batch run: connects, samples, saves and records as the operator
/// and the terminal would, against the simulated regulator.
class BatchTerminal {
public:
    BatchTerminal(const Scenario& scenario, const BatchOptions& options)
        : m_scenario(scenario),
          m_options(options),
          m_device(scenario.params, {}, nullptr, scenario.plant, scenario.law),
          m_jitter(scenario.plant.seed ^ kJitterStream),
          m_files(m_result.recording) {
        if (options.keepRecording) {
            // A batch hands rows over far faster than real time: its queue takes them all
            // instead of giving the recording up as a stalled disk would make it, and its END
            // waits for all of them, however long that takes.
            m_recorder = std::make_unique<FileRunRecorder>(
                "batch", FileRunRecorder::Services{m_files, m_clock},
                std::numeric_limits<std::size_t>::max(), std::chrono::milliseconds::max());
        }
    }

    BatchResult Run() {
        const SimTime end = Seconds(m_scenario.duration);
        m_fracBits = static_cast<int>(Integers<1>(ReadParams(SimTime{0})[9] + ' ')[0] & 31);
        Record(RunEvent::Connected("regulator-sim", m_lastRead));
        Record(RunEvent::Plain(RunEventKind::Start));
        if (m_options.keepSamples) {
            m_result.samples.reserve(static_cast<std::size_t>(m_scenario.duration / 0.2) + 1);
        }
        SimTime started{0};
        SimTime busyUntil{0};
        std::size_t nextSave = 0;
        for (std::int64_t k = 1;; ++k) {
            const SimTime tick = started + k * kTick + Jitter();
            const bool saveDue = nextSave < m_scenario.saves.size() &&
                                 Seconds(m_scenario.saves[nextSave].at) <= tick;
            if (saveDue && Seconds(m_scenario.saves[nextSave].at) < end) {
                const SimTime at = std::max(busyUntil, Seconds(m_scenario.saves[nextSave].at));
                busyUntil = started = Save(at, m_scenario.saves[nextSave++]);
                k = 0;
                continue;
            }
            if (tick + kSampleExchange > end) break;
            Sample(tick);
            busyUntil = tick + kSampleExchange;
        }
        At(std::max(end, busyUntil));
        Record(RunEvent::Plain(RunEventKind::Stop));
        Record(RunEvent::Plain(RunEventKind::End));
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

    void At(SimTime t) { m_clock.now = t; }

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
        if (m_options.keepSamples) {
            const SimTime seconds = std::chrono::floor<milliseconds>(tick + kSampleExchange);
            m_result.samples.push_back(
                {std::chrono::duration<double>(seconds).count(), temperature,
                 static_cast<double>(v[2]), static_cast<double>(v[3]), static_cast<double>(v[4]),
                 static_cast<double>(m_device.Params().setPoint), m_device.LastOutput().output,
                 m_device.MeasuredTruth(),
                 std::chrono::duration<double>(m_device.MeasuredAt()).count()});
        }
        if (m_recorder) {
            At(tick + kSampleExchange);
            m_recorder->AddSample({m_pointCounter, temperature, static_cast<double>(v[2]),
                                   static_cast<double>(v[3]), static_cast<double>(v[4])});
        }
        ++m_pointCounter;
    }

    // STOP, the nine values one by one, the read-back, SAVE, START: when sampling starts again.
    SimTime Save(SimTime at, const ScheduledSave& save) {
        At(at);
        Record(RunEvent::Plain(RunEventKind::Stop));
        RegulatorParams fields = m_device.Params();
        for (const ScheduledSave::Change& change : save.changes) {
            fields.*FindParamDef(change.keyword)->member = change.value;
        }
        ParamsSent sent;
        SimTime t = at;
        for (std::size_t i = 0; i < kSendOrder.size(); ++i) {
            sent[i] = std::to_string(fields.*FindParamDef(kSendOrder[i])->member);
            m_device.Receive(t, std::string(kSendOrder[i]) + ' ' + sent[i] + " \r");
            t += kSaveExchange;
        }
        ReadParams(t + kParamsPause);
        At(t + kParamsPause + kParamsExchange);
        // Stamped as the terminal stamps it: when SET_T's OK! was read, the first exchange's end.
        RunEvent event = RunEvent::Save(sent, m_lastRead);
        event.sinceSetPointTaken =
            std::chrono::duration<double>(m_clock.now - (at + kSaveExchange)).count();
        Record(event);
        Record(RunEvent::Plain(RunEventKind::Start));
        return m_clock.now;
    }

    const Scenario& m_scenario;
    BatchOptions m_options;
    RegulatorDevice m_device;
    SimRandom m_jitter;
    BatchResult m_result;
    SimulatedClock m_clock;
    MemoryFiles m_files;
    std::unique_ptr<FileRunRecorder> m_recorder;
    ParamsRead m_lastRead;
    int m_fracBits = kTFracBits;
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
    out.close();
    if (!out) return "cannot write " + path;
    return {};
}

}  // namespace pidterm
