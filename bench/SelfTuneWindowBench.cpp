// The tuning session's window on the GUI thread: what one sample costs there, from the feed's
// announcement to the window shown again (the session's logic and the window's refresh), over a
// whole session on the simulated FOPDT oven (L/T 0.2) replayed sample by sample.
//  - BM_WindowSessionSample: every sample of the session, one iteration each. Counters: the
//    mean per sample, the largest, how many took more than 1 ms, and how many sessions reached a
//    try. The step's analysis, the try's prediction and the refine's run on the window's worker
//    (WorkerStepAnalyser): what stays on the GUI thread is each one's start (a copy of the run)
//    and taking its result.
//  - BM_WindowRestSample: a sample at rest (the steadiness test and the refresh), the common case.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>
#include <utility>

#include "SaveFolder.h"
#include "Scenario.h"
#include "SelfTuneWindow.h"
#include "SessionBatchRun.h"
#include "SilentServices.h"

namespace {

using namespace pidterm;

// The recorded session's samples handed on one at a time; each save acknowledged as sent.
class ReplayFeed final : public SelfTuneFeed {
public:
    ParamsRead read;
    double now = 0;
    std::optional<SessionSample> pending;

    std::optional<ParamsRead> InForce() const override { return read; }
    double Now() const override { return now; }
    double NoiseBand() const override { return 0.05; }
    void StartSampling() override {}
    void SetPending(std::function<void()>) override {}
    void Deliver(SelfTuneSession& session) override {
        if (pending) session.Sample(*std::exchange(pending, std::nullopt));
    }
    void Discard() override { pending.reset(); }
    SaveOutcome Save(const FieldTexts& texts) override {
        for (std::size_t i = 0; i < texts.size(); ++i)
            read[i] = texts[i];
        return {SaveOutcome::Kind::Acknowledged, read, now};
    }
    void Mark(SelfTunePhase, const std::string&) override {}
};

struct Recorded {
    Scenario scenario;
    SelfTuneSettings settings;
    SessionBatchResult result;
};

const Recorded& Session() {
    static const Recorded recorded = [] {
        Recorded r;
        r.scenario = *LoadScenario(PIDTERM_SCENARIO_DIR "/fopdt-lt02.scenario").scenario;
        r.settings = ScenarioSessionSettings(r.scenario, SelfTuneGoal::Overshoot5);
        r.settings.goOnWithGoalRow = true;
        r.result = RunSession(r.scenario, r.settings);
        return r;
    }();
    return recorded;
}

struct Rig {
    NoDialogs files;
    NoMessages messages;
    SaveFolder folder{QString()};
    ReplayFeed feed;
    std::optional<SelfTuneWindow> window;

    explicit Rig(const Recorded& r) {
        feed.read = r.result.summary.before;
        window.emplace(SelfTuneWindow::Services{feed, files, messages, folder});
        window->GoOn->setChecked(true);
        window->Start();
    }
    // One sample: announced, handed on, shown.
    std::chrono::duration<double> Take(const BatchSample& s) {
        feed.now = s.seconds;
        feed.pending = SessionSample{s.seconds, s.temperature, s.p, s.i, s.d};
        const auto start = std::chrono::steady_clock::now();
        window->Deliver();
        return std::chrono::steady_clock::now() - start;
    }
};

void BM_WindowSessionSample(benchmark::State& state) {
    const Recorded& r = Session();
    const std::vector<BatchSample>& samples = r.result.run.samples;
    std::optional<Rig> rig(std::in_place, r);
    std::size_t next = 0;
    double largest = 0;
    double total = 0;
    int over = 0;
    int taken = 0;
    int tried = 0;  // sessions that reached a try: the analysis ran and was taken
    const auto count = [&tried](const Rig& done) {
        tried += done.window->Session()->Tries().empty() ? 0 : 1;
    };
    for (auto _ : state) {
        if (next == samples.size() || !rig->window->Running()) {
            state.PauseTiming();
            count(*rig);
            rig.emplace(r);
            next = 0;
            state.ResumeTiming();
        }
        // A millisecond between samples, untimed, for the worker's analysis (live, 200 ms pass):
        // the estimates come a few seconds of the session's time late.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        const double seconds = rig->Take(samples[next++]).count();
        largest = std::max(largest, seconds);
        total += seconds;
        over += seconds > 1e-3 ? 1 : 0;
        ++taken;
    }
    state.counters["mean_us"] = 1e6 * total / std::max(taken, 1);
    state.counters["largest_ms"] = 1e3 * largest;
    state.counters["over_1ms"] = over;
    state.counters["samples"] = taken;
    state.counters["sessions_tried"] = tried;
}
BENCHMARK(BM_WindowSessionSample)->Unit(benchmark::kMicrosecond)->Iterations(10000);

void BM_WindowRestSample(benchmark::State& state) {
    const Recorded& r = Session();
    std::optional<Rig> rig(std::in_place, r);
    const BatchSample first = r.result.run.samples.front();
    // Readings that never rest (a spread of a degree) keep the session at rest, until its
    // longest time: a new session then.
    double seconds = first.seconds;
    int k = 0;
    for (auto _ : state) {
        if (!rig->window->Running()) {
            state.PauseTiming();
            rig.emplace(r);
            seconds = first.seconds;
            state.ResumeTiming();
        }
        seconds += 0.2;
        BatchSample s = first;
        s.seconds = seconds;
        s.temperature = r.settings.working + ((++k % 2) != 0 ? 1.0 : -1.0);
        rig->Take(s);
    }
    if (rig->window->Session()->Phase() != SelfTunePhase::AtRest)
        state.SkipWithError("the session left its rest");
}
BENCHMARK(BM_WindowRestSample)->Unit(benchmark::kMicrosecond);

}  // namespace
