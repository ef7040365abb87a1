// The tuning assistant's window opened on a 10-minute step (3,300 samples at 0.2 s, a minute
// before the change): what "Tune from this step…" does between the click and the window drawn.
//  - BM_OpenTuningWindow: the window as the click opens it: laid out, shown and drawn once,
//    offscreen, saying that the step is being analysed, while the analysis runs on another
//    thread (as StepTuning runs it).
//  - BM_FilledTuningWindow: from the click to the analysis shown: the analysis (law, fit over
//    dead times 0-60 s, three rules and their predicted steps) made beside the window, then
//    the window filled and drawn again.
//  - BM_TuningSession: the analysis alone, without the window.
//  - BM_MoveSimcSlider/oven: one step of SIMC's slider as the GUI thread has it: the position
//    handed to the thread that suggests SIMC again (the session copied) and the window drawn;
//    then (not timed) the suggestion waited for. Oven 0: the 10-minute step; 1: a slow oven
//    (T 600 s, L 30 s, an hour recorded), whose suggestion takes most of a second.
//  - BM_ShowSimcSuggestedAgain/oven: the suggestion made shown: its rows and curves, drawn (the
//    GUI thread's other part of a slider step; the window's SetSession, which does more).
//  - BM_SimcSuggestedAgain/oven: the suggestion alone, on its thread: how long the window says
//    "Suggesting SIMC again…".

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <chrono>
#include <future>

#include "SaveFolder.h"
#include "SilentServices.h"
#include "SimulatedRun.h"
#include "TuningWindow.h"

namespace {

using namespace pidterm;

// The 10-minute step, or a slow oven's hour.
test::RunPlan Plan(bool slow) {
    test::RunPlan plan;
    if (!slow) return plan;
    plan.oven.lag = 600;
    plan.oven.deadTime = 30;
    plan.oven.noise = 0.05;
    plan.settings = test::RunPlan::Settings(100, 1, 0);
    plan.after = 3600;
    return plan;
}

struct Rig {
    explicit Rig(bool slow = false) : run(test::SimulateRun(Plan(slow))) {}

    NoDialogs files;
    NoMessages messages;
    SaveFolder folder{QString()};
    const RunSamples run;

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
    Rig rig(state.range(0) != 0);
    const std::unique_ptr<TuningWindow> window = rig.Open();
    int position = 0;
    for (auto _ : state) {
        position = (position + 7) % (TuningSession::kSliderEnd + 1);
        window->ClosedLoopSlider->setValue(position);
        window->repaint();
        state.PauseTiming();
        if (!window->FinishSuggesting(std::chrono::seconds(60))) state.SkipWithError("no end");
        state.ResumeTiming();
    }
}
// A fixed count: the untimed wait for each suggestion would make the run last minutes.
BENCHMARK(BM_MoveSimcSlider)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ShowSimcSuggestedAgain(benchmark::State& state) {
    Rig rig(state.range(0) != 0);
    const std::unique_ptr<TuningWindow> window = rig.Open();
    TuningSession made = window->Session();
    made.SetSliderPosition(0);
    for (auto _ : state) {
        window->SetSession(made);
        window->repaint();
    }
}
BENCHMARK(BM_ShowSimcSuggestedAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SimcSuggestedAgain(benchmark::State& state) {
    Rig rig(state.range(0) != 0);
    const TuningSession shown(rig.run, std::nullopt, true);
    int position = 0;
    for (auto _ : state) {
        position = (position + 7) % (TuningSession::kSliderEnd + 1);
        TuningSession session = shown;
        session.SetSliderPosition(position);
        benchmark::DoNotOptimize(session.Rows());
    }
    state.SetLabel(shown.CanTune() ? "" : "no gains: " + shown.Analysis().refusal);
}
BENCHMARK(BM_SimcSuggestedAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
