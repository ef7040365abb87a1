// One sample through the tuning session's logic, at rest: the steadiness test over its window
// (600 samples at 0.2 s) is the work every sample does before the step. The step's analysis,
// every 5 to 30 s, is the assistant's (BM_AnalyseStep in assist_bench).
#include <benchmark/benchmark.h>

#include <cmath>

#include "SelfTuneSession.h"

namespace pidterm {
namespace {

class QuietPanel final : public SelfTunePanel {
public:
    SaveOutcome Save(const FieldTexts&) override { return {SaveOutcome::Kind::LinkLost, {}, 0}; }
    void Mark(SelfTunePhase, const std::string&) override {}
};

void BM_SessionStep(benchmark::State& state) {
    QuietPanel panel;
    SelfTuneSettings settings;
    settings.working = 60;
    settings.step = 6;
    settings.highest = 72;
    settings.longestSeconds = 1e9;
    SelfTuneSession session(settings, panel);
    session.Begin({"60", "42", "2", "10", "1000", "600", "100", "30", "1000", "4"}, 0);
    double t = 0;
    // A slow swing the steadiness test never passes: the session stays at rest.
    const auto reading = [](double s) { return 60 + 1.0 * std::sin(s / 40); };
    for (; t < 200; t += 0.2)
        session.Sample({t, reading(t), 0, 0, 0});
    for (auto _ : state) {
        session.Sample({t, reading(t), 0, 0, 0});
        t += 0.2;
    }
    if (session.Phase() != SelfTunePhase::AtRest) state.SkipWithError("left the rest");
}
BENCHMARK(BM_SessionStep);

}  // namespace
}  // namespace pidterm

BENCHMARK_MAIN();
