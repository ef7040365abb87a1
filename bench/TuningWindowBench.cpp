// The tuning assistant's window opened on a 10-minute step (3,300 samples at 0.2 s, a minute
// before the change): what "Tune from this step…" does between the click and the window drawn.
//  - BM_OpenTuningWindow: the window as the click opens it: laid out, shown and drawn once,
//    offscreen, saying that the step is being analysed, while the analysis runs on another
//    thread (as StepTuning runs it).
//  - BM_FilledTuningWindow: from the click to the analysis shown: the analysis (law, fit over
//    dead times 0-60 s, three rules and their predicted steps) made beside the window, then
//    the window filled and drawn again.
//  - BM_TuningSession: the analysis alone, without the window.
//  - BM_MoveSimcSlider: one step of SIMC's slider: its suggestion, predicted step, row and curve.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <future>

#include "SaveFolder.h"
#include "SimulatedRun.h"
#include "TuningWindow.h"

namespace {

using namespace pidterm;

class NoFiles final : public FileDialogService {
public:
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&,
                         QString*) override {
        return {};
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString FolderName(QWidget*, const QString&, const QString&) override { return {}; }
};

class NoMessages final : public MessageService {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string&) override {}
};

struct Rig {
    NoFiles files;
    NoMessages messages;
    SaveFolder folder{QString()};
    const RunSamples run = test::SimulateRun(test::RunPlan{});

    std::unique_ptr<TuningWindow> Open(TuningSession session) {
        auto window = std::make_unique<TuningWindow>(
            std::move(session), TuningWindow::Services{files, messages, folder},
            [](const GainTexts&) {});
        window->show();
        window->repaint();
        return window;
    }
    std::unique_ptr<TuningWindow> Open() { return Open(TuningSession(run, std::nullopt, true)); }
    std::future<TuningSession> Analyse() const {
        return std::async(std::launch::async,
                          [this] { return TuningSession(run, std::nullopt, true); });
    }
};

void BM_OpenTuningWindow(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        std::future<TuningSession> analysis = rig.Analyse();
        std::unique_ptr<TuningWindow> window = rig.Open(TuningSession::BeingAnalysed(true));
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.get());
        state.PauseTiming();
        analysis.wait();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(rig.run.Size()) + " samples");
}
BENCHMARK(BM_OpenTuningWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilledTuningWindow(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        std::future<TuningSession> analysis = rig.Analyse();
        std::unique_ptr<TuningWindow> window = rig.Open(TuningSession::BeingAnalysed(true));
        QApplication::processEvents();
        window->SetSession(analysis.get());
        window->repaint();
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_FilledTuningWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The analysis alone, of the same step: what is left is the window's.
void BM_TuningSession(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        TuningSession session(rig.run, std::nullopt, true);
        benchmark::DoNotOptimize(session.Rows());
    }
}
BENCHMARK(BM_TuningSession)->Unit(benchmark::kMillisecond);

void BM_MoveSimcSlider(benchmark::State& state) {
    Rig rig;
    const std::unique_ptr<TuningWindow> window = rig.Open();
    int position = 0;
    for (auto _ : state) {
        position = (position + 7) % (TuningSession::kSliderEnd + 1);
        window->ClosedLoopSlider->setValue(position);
        window->repaint();
    }
}
BENCHMARK(BM_MoveSimcSlider)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
