// The tuning assistant's window opened on a 10-minute step (3,300 samples at 0.2 s, a minute
// before the change): what "Tune from this step…" does between the click and the window drawn.
//  - BM_OpenTuningWindow: the analysis (law, fit over dead times 0-60 s, three rules and their
//    predicted steps), the window laid out, shown and drawn once, offscreen.
//  - BM_TuningSession: the analysis alone, without the window.
//  - BM_MoveSimcSlider: one step of SIMC's slider: its suggestion, predicted step, row and curve.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>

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

    std::unique_ptr<TuningWindow> Open() {
        auto window = std::make_unique<TuningWindow>(
            TuningSession(run, std::nullopt, true), TuningWindow::Services{files, messages, folder},
            [](const GainTexts&) {});
        window->show();
        window->repaint();
        return window;
    }
};

void BM_OpenTuningWindow(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        std::unique_ptr<TuningWindow> window = rig.Open();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.get());
    }
    state.SetLabel(std::to_string(rig.run.Size()) + " samples");
}
BENCHMARK(BM_OpenTuningWindow)->Unit(benchmark::kMillisecond);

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
