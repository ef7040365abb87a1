// fast_soak: the program's sampling path at full speed, to see what a month of samples does to the
// memory in minutes. The real control panel (its panel logic, the sampling controller and the
// run's timeline with its step tracker) talks to a simulated regulator in the same process, with
// no waits; a recording goes to a real file; both graph windows are shown offscreen with the
// cursors, a set point step's report and pause markers on them, and rendered every few samples.
//
// Every sample is timed 200 ms after the one before (with a few milliseconds of jitter, as the
// timer and the line give), so the timeline keeps what a real run would.
//
// It reports the memory (malloc's statistics, and the store's blocks mapped apart from malloc)
// that each part took per sample after a warm-up in which the charts' drawing buffers reach their
// size:
//
//   store        the points and their summary, as the stores count them
//   timeline     the run's timeline: sample times, set point steps, markers, the step tracker
//   recorder     the recording (the file's bytes are the file system's, not the process's)
//   windows      drawing both charts, the cursors' sums, the overlays
//   other        the rest: the link, the panel, the replots the new points ask for
//
// and fails when all of them together take more than 12 bytes per point per series. malloc's
// per-thread caches are switched off (GLIBC_TUNABLES), as their blocks count as in use.
//
// Usage: fast_soak [SAMPLES [RENDER_EVERY]]   (10^6 samples and a render every 100 by default)
// Exit code: 0 within the budget, 3 above it, 2 on a bad command line or a failed connection.

#include <malloc.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "ChartCursors.h"
#include "CommPortsList.h"
#include "ExceptionDisplay.h"
#include "FileRunRecorder.h"
#include "GraphChart.h"
#include "LargeBlock.h"
#include "MallocCaches.h"
#include "MessageService.h"
#include "Pause.h"
#include "PidtermApplication.h"
#include "PortDiscovery.h"
#include "ProcessEnd.h"
#include "RecordingFileSystem.h"
#include "RegulatorDevice.h"
#include "RunClock.h"
#include "SerialChannel.h"
#include "StepResponse.h"
#include "StoreGraph.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm {
namespace {

// Every part of the program together, per point per series: the store's 9.3 and room for the rest.
constexpr double kBudgetPerPoint = 12.0;
constexpr int kSeries = 4;
constexpr double kSamplePeriod = 0.2;
// Stops and starts spread over the run, each with a pause marker.
constexpr long kPauses = 10;
constexpr double kPauseSeconds = 95;

/// Every byte allocated: malloc's in use (mapped blocks included) and the store's large blocks,
/// which are mapped apart from malloc.
long long HeapBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd + MappedLargeBlockBytes());
}

long long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, pages = 0;
    statm >> size >> pages;
    return pages * ::sysconf(_SC_PAGESIZE);
}

double Mib(long long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

/// The simulated regulator on an in-memory line: answers arrive as soon as the command is written,
/// and the protocol's waits only move the simulated time on.
class SimulatedLine final : public SerialChannel, public Pause {
public:
    SimulatedLine() : m_device(RegulatorParams{}, FaultConfig{}, nullptr) {}

    /// Simulated time for the next exchange: never back.
    void AdvanceTo(double seconds) {
        m_now = std::max(m_now, SimTime(static_cast<long long>(seconds * 1e9)));
    }

    OpenResult Open(const std::string&) override { return OpenResult::Opened; }
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        const RegulatorDevice::Output out =
            m_device.Receive(m_now, {reinterpret_cast<const char*>(bytes), count});
        m_rx.append(out.answer);
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
        const std::size_t n = std::min(count, m_rx.size() - m_head);
        std::copy_n(m_rx.data() + m_head, n, reinterpret_cast<char*>(buffer));
        m_head += n;
        if (m_head == m_rx.size()) PurgeReceive();
        return n;
    }
    void PurgeReceive() override {
        m_rx.clear();
        m_head = 0;
    }
    void Close() override {}
    void Wait(std::chrono::milliseconds duration) override { m_now += duration; }

private:
    RegulatorDevice m_device;
    SimTime m_now{0};
    std::string m_rx;
    std::size_t m_head = 0;
};

/// Heap in use at the points of one sample where the work passes from one part to the next.
struct Marks {
    long long timeline = -1;  // as the timeline asks the time of its sample
    long long recorderIn = -1;
    long long recorderOut = -1;
};

/// The run's clock: each sample 200 ms after the last, give or take the jitter. It notes the heap
/// when the timeline asks it the time of a sample, which is the first thing the timeline does.
class SoakClock final : public RunClock {
public:
    explicit SoakClock(Marks& marks) : m_marks(marks) {}
    double now = 0;
    bool inTick = false;
    double Seconds() override {
        if (inTick && m_marks.timeline < 0) m_marks.timeline = HeapBytes();
        return now;
    }

private:
    Marks& m_marks;
};

/// The recorder as the program has it, the heap noted on the way in and out of each sample.
class MeasuredRecorder final : public RunRecorder {
public:
    MeasuredRecorder(RunRecorder& recorder, Marks& marks) : m_recorder(recorder), m_marks(marks) {}
    void AddSample(const RecordedSample& sample) override {
        m_marks.recorderIn = HeapBytes();
        m_recorder.AddSample(sample);
        m_marks.recorderOut = HeapBytes();
    }
    void AddEvent(const RunEvent& event) override { m_recorder.AddEvent(event); }
    std::string Notice() const override { return m_recorder.Notice(); }

private:
    RunRecorder& m_recorder;
    Marks& m_marks;
};

class PrintedMessages final : public MessageService {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "fast_soak: message \"%s\" / \"%s\"\n", text.c_str(), caption.c_str());
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        ShowMessage(text, caption);
    }
};

class ReportedProcessEnd final : public ProcessEnd {
public:
    [[noreturn]] void Exit(int code) override {
        std::fprintf(stderr, "fast_soak: the program ended with exit code %d\n", code);
        std::fflush(nullptr);
        std::_Exit(code);
    }
};

/// Bytes each part took, summed over samples.
struct Parts {
    long long store = 0;  // the stores' own count: their blocks and summary
    long long timeline = 0;
    long long recorder = 0;
    long long windows = 0;
};

/// Drives the real panel sample by sample and accounts for the memory.
class FastSoak {
public:
    FastSoak(TForm1& form, SimulatedLine& line, SoakClock& clock, Marks& marks, long samples,
             long renderEvery)
        : m_form(form),
          m_line(line),
          m_clock(clock),
          m_marks(marks),
          m_samples(samples),
          m_renderEvery(renderEvery) {}

    /// Runs every sample; the exit code.
    int Run() {
        // The warm-up: the charts' drawing buffers grow with the points on view until a redraw
        // draws per-column envelopes, and the first blocks of every container are taken.
        const long warmUp = std::clamp(m_samples / 10, 1L, 50000L);
        const long change = warmUp / 2;  // a set point step, whose report runs to the end
        const long pauseEvery = std::max(1L, m_samples / (kPauses + 1));
        m_form.Start_Button->click();
        m_form.Timer1->stop();  // the soak takes the samples itself, at full speed
        Parts atWarmUp;
        long long heapAtWarmUp = 0;
        long long residentAtWarmUp = 0;
        const auto began = std::chrono::steady_clock::now();
        for (long i = 0; i < m_samples; ++i) {
            if (i == change) StepSetPoint();
            if (i > warmUp && i % pauseEvery == 0) Pause();
            Sample();
            if ((i + 1) % m_renderEvery == 0) Render();
            if (i + 1 == warmUp) {
                Render();
                atWarmUp = m_parts;
                heapAtWarmUp = HeapBytes();
                residentAtWarmUp = ResidentBytes();
            }
            if ((i + 1) % (m_samples / 10 == 0 ? 1 : m_samples / 10) == 0) Progress(i + 1, began);
        }
        Render();
        return Report(atWarmUp, heapAtWarmUp, residentAtWarmUp, m_samples - warmUp);
    }

private:
    long long StoreBytes() const {
        long long bytes = 0;
        for (const GraphChart* chart : {m_form.T_Form->Chart1, m_form.PID_Form->Chart1}) {
            for (const StoreGraph* series : chart->Series())
                bytes += static_cast<long long>(series->Store().MemoryBytes());
        }
        return bytes;
    }

    void Sample() {
        // On the timer's beat, which does not drift; each sample a little after it.
        m_beat += kSamplePeriod;
        m_clock.now = std::max(m_clock.now, m_beat + m_jitter(m_random));
        m_line.AdvanceTo(m_clock.now);
        m_marks = Marks{};
        const long long store = StoreBytes();
        const long long before = HeapBytes();
        m_clock.inTick = true;
        m_form.Timer1Timer();
        m_clock.inTick = false;
        const long long after = HeapBytes();
        m_parts.store += StoreBytes() - store;
        (void)before;
        (void)after;
        if (m_marks.timeline < 0 || m_marks.recorderIn < 0) return;  // no sample was taken
        m_parts.timeline += m_marks.recorderIn - m_marks.timeline;
        m_parts.recorder += m_marks.recorderOut - m_marks.recorderIn;
    }

    void Render() {
        const long long before = HeapBytes();
        QCoreApplication::processEvents();  // the queued replots, as the window's loop runs them
        (void)m_form.T_Form->Chart1->grab();
        (void)m_form.PID_Form->Chart1->grab();
        m_parts.windows += HeapBytes() - before;
    }

    // SAVE with a new set point, as an operator tuning the loop: a marker and a step report.
    void StepSetPoint() {
        m_form.T_Edit->setText(QStringLiteral("65"));
        m_form.Stop_Button->click();
        m_form.Save_Button->click();
        m_form.Start_Button->click();
        m_form.Timer1->stop();
    }

    void Pause() {
        m_form.Stop_Button->click();
        m_beat += kPauseSeconds;
        m_clock.now = m_beat;
        m_form.Start_Button->click();
        m_form.Timer1->stop();
    }

    void Progress(long done, std::chrono::steady_clock::time_point began) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::printf(
            "%9ld samples, %6.1f s: heap %.2f MiB, store %.2f MiB, resident %.2f MiB; per "
            "sample so far: timeline %.1f, recorder %.1f, windows %.1f bytes\n",
            done, seconds, Mib(HeapBytes()), Mib(StoreBytes()), Mib(ResidentBytes()),
            PerSample(m_parts.timeline, done), PerSample(m_parts.recorder, done),
            PerSample(m_parts.windows, done));
        std::fflush(stdout);
    }

    static double PerSample(long long bytes, long samples) {
        return samples > 0 ? static_cast<double>(bytes) / static_cast<double>(samples) : 0;
    }

    int Report(const Parts& start, long long heapStart, long long residentStart, long samples) {
        const auto per = [&](long long bytes) { return PerSample(bytes, samples); };
        const Parts& end = m_parts;
        const long long total = HeapBytes() - heapStart;
        const long long store = end.store - start.store;
        const long long timeline = end.timeline - start.timeline;
        const long long recorder = end.recorder - start.recorder;
        const long long windows = end.windows - start.windows;
        const long long other = total - store - timeline - recorder - windows;
        const RunTimeline& run = m_form.Timeline();
        std::printf("after the warm-up, over %ld samples (%d series), bytes per sample:\n", samples,
                    kSeries);
        std::printf("  store     %9.2f  (%.2f per point per series)\n", per(store),
                    per(store) / kSeries);
        std::printf(
            "  timeline  %9.2f  (%zu runs of sample times, %zu set point steps, %zu "
            "markers, %zu step reports)\n",
            per(timeline), run.Times().RunCount(), run.SetPoints().Steps().size(),
            run.Markers().size(), run.Steps().Reports().size());
        std::printf("  recorder  %9.2f\n", per(recorder));
        std::printf("  windows   %9.2f\n", per(windows));
        std::printf("  other     %9.2f  (the link, the panel, the replots the points asked for)\n",
                    per(other));
        std::printf("  total     %9.2f  (resident %.2f)\n", per(total),
                    per(ResidentBytes() - residentStart));
        const double perPoint = per(total) / kSeries;
        const bool held = perPoint <= kBudgetPerPoint;
        std::printf("all included: %.2f bytes per point per series (budget %.1f): %s\n", perPoint,
                    kBudgetPerPoint, held ? "held" : "NOT held");
        std::printf(
            "projected growth over a month (13.4 million samples at 5 a second): %.0f MiB\n",
            per(total) * 13.4e6 / (1024.0 * 1024.0));
        std::fflush(stdout);
        return held ? 0 : 3;
    }

    TForm1& m_form;
    SimulatedLine& m_line;
    SoakClock& m_clock;
    Marks& m_marks;
    const long m_samples;
    const long m_renderEvery;
    Parts m_parts;
    std::mt19937 m_random{26};
    // The timer's and the line's jitter, well inside what keeps samples in one run of times.
    std::uniform_real_distribution<double> m_jitter{0, 0.008};
    double m_beat = 0;
};

int Run(long samples, long renderEvery) {
    SimulatedLine line;
    PrintedMessages messages;
    ExceptionDisplay display(messages, QStringLiteral("fast_soak"));
    ReportedProcessEnd processEnd;
    CommPortsList ports;
    PortDiscoveryOptions options;
    options.sysRoot = "/nonexistent-fast-soak-sys";
    options.devRoot = "/nonexistent-fast-soak-dev";
    options.extraPorts = "SIMULATED";

    std::string folder = (std::filesystem::temp_directory_path() / "fast-soak-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("fast_soak: temporary folder");
        return 2;
    }
    const std::unique_ptr<RecordingFileSystem> files = MakeSystemRecordingFileSystem();
    SystemRecordingClock recordingClock;
    int code = 2;
    {
        FileRunRecorder recorder(folder, {*files, recordingClock});
        Marks marks;
        MeasuredRecorder measured(recorder, marks);
        SoakClock clock(marks);
        const ControlPanel::Services services{line,  line,    processEnd, messages,
                                              ports, options, &measured};
        TForm1 form(services, display, nullptr, &clock);
        form.show();
        form.T_CheckBox->setChecked(true);
        form.P_CheckBox->setChecked(true);
        form.Connect_Button->click();
        if (form.Connect_Button->isEnabled()) {
            std::fprintf(stderr, "fast_soak: could not connect to the simulated regulator\n");
        } else {
            form.T_Form->Chart1->Cursors()->SetShown(true);
            form.PID_Form->Chart1->Cursors()->SetShown(true);
            QCoreApplication::processEvents();
            std::printf(
                "fast_soak: %ld samples, both charts rendered every %ld; at the start "
                "heap %.2f MiB, resident %.2f MiB; recording into %s\n",
                samples, renderEvery, Mib(HeapBytes()), Mib(ResidentBytes()), folder.c_str());
            std::fflush(stdout);
            code = FastSoak(form, line, clock, marks, samples, renderEvery).Run();
            std::printf("recorded: %s\n", recorder.Path().c_str());
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return code;
}

// The step tracker alone, fed a regulated response for as many samples: its share of the
// timeline, which the real path cannot tell apart from the rest.
void ReportStepTracker(long samples) {
    StepResponse steps;
    steps.Change(0, 0, 60, 65);
    const long long before = HeapBytes();
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.05);
    for (long i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) * kSamplePeriod;
        steps.Add(static_cast<std::size_t>(i), t, 65 - 5 * std::exp(-t / 60) + noise(random));
    }
    std::printf("the step tracker alone: %.3f bytes per sample\n",
                static_cast<double>(HeapBytes() - before) / static_cast<double>(samples));
}

long Argument(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 ? value : -1;
}

}  // namespace
}  // namespace pidterm

int main(int argc, char** argv) {
    using namespace pidterm;
    RunWithoutMallocCaches(argv, "fast_soak");  // the parts blur without it, the total holds
    const long samples = argc >= 2 ? Argument(argv[1]) : 1000000;
    const long renderEvery = argc >= 3 ? Argument(argv[2]) : 100;
    if (argc > 3 || samples <= 0 || renderEvery <= 0) {
        std::fprintf(stderr, "usage: fast_soak [SAMPLES [RENDER_EVERY]]\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PidtermApplication application(argc, argv);
    ReportStepTracker(samples);
    return Run(samples, renderEvery);
}
