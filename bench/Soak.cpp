// soak: the program's real sampling path held for minutes against a regulator, with both graph
// windows shown and rendered (offscreen unless QT_QPA_PLATFORM says otherwise). Prints the samples
// per second of every minute and the resident memory, and how much it grows per 1,000 samples.
//
// Usage: soak PORT MINUTES     (scripts/soak starts regulator-sim and passes its port)
//
// Exit code: 0 when every minute held at least 4.9 samples a second and, after the first minute,
// the heap grew by no more than the chart stores took (their chunks' capacity and summary, as they
// hold them) and 11,160 bytes per 1,000 samples for the rest (SoakMemoryVerdict.h); 3 when a minute
// was slower, 4 when the heap grew more, 1 when the link was lost, 2 on a bad command line or a
// failed connection.

#include <malloc.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "CommPortsList.h"
#include "ExceptionDisplay.h"
#include "GraphChart.h"
#include "LargeBlock.h"
#include "MallocCaches.h"
#include "MessageService.h"
#include "Pause.h"
#include "PidtermApplication.h"
#include "PortDiscovery.h"
#include "ProcessEnd.h"
#include "SoakMemoryVerdict.h"
#include "StoreGraph.h"
#include "SystemSerialChannel.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm {
namespace {

using Clock = std::chrono::steady_clock;

// Sampling is meant to hold five samples a second; a minute below this fails the soak.
constexpr double kLowestRate = 4.9;
/// What the process holds at one moment.
struct Memory {
    long long resident = 0;  ///< resident set, from /proc/self/statm
    /// Bytes in use from malloc (and so from new), its mapped blocks and the chart stores' large
    /// blocks, which are mapped apart from malloc, included.
    long long heap = 0;
    long long stores = 0;  ///< of the heap, what the chart stores hold by their own count
    long long times = 0;   ///< of the heap, what the run's sample times hold by their own count

    SoakMemory Heap() const { return {heap, stores, times}; }

    static Memory Now(long long stores, long long times) {
        Memory m;
        std::ifstream statm("/proc/self/statm");
        long long size = 0, pages = 0;
        statm >> size >> pages;
        m.resident = pages * ::sysconf(_SC_PAGESIZE);
        const struct mallinfo2 info = ::mallinfo2();
        m.heap = static_cast<long long>(info.uordblks + info.hblkhd + MappedLargeBlockBytes());
        m.stores = stores;
        m.times = times;
        return m;
    }
};

double Mib(long long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

/// Bytes gained between `from` and `to` per 1,000 samples.
double PerThousand(long long from, long long to, long long samples) {
    return samples > 0 ? static_cast<double>(to - from) * 1000.0 / static_cast<double>(samples) : 0;
}

/// Nobody is there to acknowledge a box: each is printed and counts as acknowledged.
class PrintedMessages final : public MessageService {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "soak: message \"%s\" / \"%s\"\n", text.c_str(), caption.c_str());
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        ShowMessage(text, caption);
    }
};

/// The program's own end after a lost link, with a word on how far the soak got.
class ReportedProcessEnd final : public ProcessEnd {
public:
    [[noreturn]] void Exit(int code) override {
        std::fprintf(stderr, "soak: the program ended with exit code %d\n", code);
        std::fflush(nullptr);
        std::_Exit(code);
    }
};

/// Watches the running panel: renders both charts after every tick and reports each minute.
class Soak {
public:
    Soak(TForm1& form, TT_Form& tForm, TPID_Form& pidForm, int minutes)
        : m_form(form), m_tForm(tForm), m_pidForm(pidForm), m_minutes(minutes) {}

    /// Presses START and reports until the minutes are up, then quits the event loop.
    void Begin() {
        // Connected after the panel's own handler, so this runs once the tick has plotted.
        QObject::connect(m_form.Timer1, &QTimer::timeout, &m_form, [this] { AfterTick(); });
        m_minuteTimer.setTimerType(Qt::PreciseTimer);
        m_minuteTimer.setInterval(std::chrono::minutes(1));
        QObject::connect(&m_minuteTimer, &QTimer::timeout, [this] { EndOfMinute(); });
        m_start = Now();
        m_minuteStart = Clock::now();
        m_form.Start_Button->click();
        m_minuteTimer.start();
        std::printf("soak: %d min against %s; at the start resident %.1f MiB, heap %.1f MiB\n",
                    m_minutes, qPrintable(m_form.CommPortsBox->currentText()),
                    Mib(m_start.resident), Mib(m_start.heap));
        std::fflush(stdout);
    }

    int ExitCode() const {
        if (m_lowestRate < kLowestRate) return 3;
        return m_heapHeld ? 0 : 4;
    }

private:
    long long Samples() const { return static_cast<long long>(m_tForm.Series1->Store().Size()); }

    // The chart stores' and the sample times' own count of what they hold, as fast_soak takes it.
    Memory Now() const {
        long long stores = 0;
        for (const GraphChart* chart : {m_tForm.Chart1, m_pidForm.Chart1}) {
            for (const StoreGraph* series : chart->Series())
                stores += static_cast<long long>(series->Store().MemoryBytes());
        }
        return Memory::Now(stores, static_cast<long long>(m_form.Timeline().Times().MemoryBytes()));
    }

    void AfterTick() {
        // Queued behind the replots the new points asked for, so each grab paints fresh charts.
        QTimer::singleShot(0, &m_form, [this] {
            m_tForm.Chart1->grab();
            m_pidForm.Chart1->grab();
        });
    }

    void EndOfMinute() {
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - m_minuteStart).count();
        const long long samples = Samples();
        const double rate = static_cast<double>(samples - m_minuteSamples) / seconds;
        m_lowestRate = std::min(m_lowestRate, rate);
        ++m_minute;
        const Memory memory = Now();
        std::printf(
            "minute %3d: %.3f samples/s (%lld samples), resident %.2f MiB, heap %.3f MiB, of "
            "it the chart stores %.3f MiB and the sample times %.3f MiB (%zu runs)\n",
            m_minute, rate, samples - m_minuteSamples, Mib(memory.resident), Mib(memory.heap),
            Mib(memory.stores), Mib(memory.times), m_form.Timeline().Times().RunCount());
        std::fflush(stdout);
        if (m_minute == 1) {
            m_afterFirstMinute = memory;
            m_afterFirstMinuteSamples = samples;
        }
        if (m_minute == m_minutes / 2) {
            m_atHalf = memory;
            m_atHalfSamples = samples;
        }
        m_minuteStart = now;
        m_minuteSamples = samples;
        if (m_minute == m_minutes) Finish(memory, samples);
    }

    void Finish(const Memory& end, long long samples) {
        m_minuteTimer.stop();
        m_form.Stop_Button->click();
        std::printf(
            "samples: %lld in %d min; lowest minute %.3f samples/s (goal 5.0, never below "
            "%.1f): %s\n",
            samples, m_minutes, m_lowestRate, kLowestRate,
            m_lowestRate >= kLowestRate ? "held" : "NOT held");
        std::printf(
            "resident: %.2f MiB at the start, %.2f MiB after the first minute, %.2f MiB at "
            "the end\n",
            Mib(m_start.resident), Mib(m_afterFirstMinute.resident), Mib(end.resident));
        const long long later = samples - m_afterFirstMinuteSamples;
        std::printf(
            "growth per 1,000 samples: resident %.0f bytes from the start, %.0f after the "
            "first minute; heap %.0f from the start, %.0f after the first minute\n",
            PerThousand(m_start.resident, end.resident, samples),
            PerThousand(m_afterFirstMinute.resident, end.resident, later),
            PerThousand(m_start.heap, end.heap, samples),
            PerThousand(m_afterFirstMinute.heap, end.heap, later));
        // The charts' drawing buffers grow with the points on view until a redraw draws per-column
        // envelopes instead of the points, a few thousand samples (minutes) into the run; from
        // then on only the chart store should grow.
        if (m_minutes >= 2) {
            const long long secondHalf = samples - m_atHalfSamples;
            std::printf(
                "growth per 1,000 samples over the last %d min: resident %.0f bytes, heap %.0f, "
                "the chart stores %.0f\n",
                m_minutes - m_minutes / 2, PerThousand(m_atHalf.resident, end.resident, secondHalf),
                PerThousand(m_atHalf.heap, end.heap, secondHalf),
                PerThousand(m_atHalf.stores, end.stores, secondHalf));
        }
        Judge(SoakMemoryVerdict(m_afterFirstMinute.Heap(), end.Heap(), later));
        QCoreApplication::exit(ExitCode());
    }

    // The stores' chunks double while a soak runs (512 points, 1,024, ... 65,536 a series) and
    // the heap takes each doubling at once, as it takes the doublings of the sample times' runs,
    // whose number follows the machine's load: counted as they hold them, both give the same
    // verdict whether a doubling falls inside the run or not.
    void Judge(const SoakMemoryVerdict& verdict) {
        m_heapHeld = m_minutes < 2 || verdict.Held();
        std::printf(
            "memory, per 1,000 samples after the first minute: heap %.0f bytes, of it the chart "
            "stores %.0f as they hold their points (their chunks' capacity and summary, as "
            "fast_soak counts them), the sample times %.0f as they hold their runs, and the rest "
            "%.0f\n",
            verdict.HeapPerThousand(), verdict.StoresPerThousand(), verdict.TimesPerThousand(),
            verdict.RestPerThousand());
        std::printf(
            "goal: the heap grows by what the chart stores and the sample times hold and nothing "
            "more; the rest %.0f "
            "(limit %lld, 30 %% of the stores' %lld at 9.3 bytes per point, 4 series): %s\n",
            verdict.RestPerThousand(), SoakMemoryVerdict::kRestLimit,
            SoakMemoryVerdict::kStoreShare, m_heapHeld ? "held" : "NOT held");
    }

    TForm1& m_form;
    TT_Form& m_tForm;
    TPID_Form& m_pidForm;
    const int m_minutes;
    QTimer m_minuteTimer;
    int m_minute = 0;
    Clock::time_point m_minuteStart;
    long long m_minuteSamples = 0;
    double m_lowestRate = 1e9;
    bool m_heapHeld = true;
    Memory m_start;
    Memory m_afterFirstMinute;
    long long m_afterFirstMinuteSamples = 0;
    Memory m_atHalf;
    long long m_atHalfSamples = 0;
};

/// Shows both graph windows, connects through `port` and soaks; the event loop's exit code.
int Run(const ControlPanel::Services& services, ExceptionDisplay& display, const std::string& port,
        int minutes) {
    TForm1 form(services, display);
    form.show();
    form.T_CheckBox->setChecked(true);
    form.P_CheckBox->setChecked(true);
    form.CommPortsBox->setCurrentIndex(form.CommPortsBox->findText(QString::fromStdString(port)));
    form.Connect_Button->click();
    if (form.Connect_Button->isEnabled()) {
        std::fprintf(stderr, "soak: could not connect to %s\n", port.c_str());
        return 2;
    }
    Soak soak(form, *form.T_Form, *form.PID_Form, minutes);
    soak.Begin();
    return QApplication::exec();
}

}  // namespace
}  // namespace pidterm

int main(int argc, char** argv) {
    using namespace pidterm;
    RunWithoutMallocCaches(argv, "soak");
    const int minutes = argc == 3 ? std::atoi(argv[2]) : 0;
    if (minutes <= 0) {
        std::fprintf(stderr, "usage: soak PORT MINUTES\n");
        return 2;
    }
    const std::string port = argv[1];
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PidtermApplication application(argc, argv);
    PrintedMessages messages;
    ExceptionDisplay display(messages, QStringLiteral("soak"));
    application.SetExceptionDisplay(&display);

    const std::unique_ptr<SerialChannel> channel = MakeSystemSerialChannel();
    ThreadPause pause;
    ReportedProcessEnd processEnd;
    CommPortsList ports;
    PortDiscoveryOptions options = PortDiscoveryOptions::FromEnvironment();
    options.extraPorts = port;
    const ControlPanel::Services services{*channel, pause, processEnd, messages, ports, options};
    return Run(services, display, port, minutes);
}
