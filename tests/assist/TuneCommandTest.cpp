// `pidterm --tune` on recordings written here from a regulated oven simulated with known
// parameters, through the recording's own file format.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "RecordingFileSystem.h"
#include "RecordingRow.h"
#include "RecordingText.h"
#include "SimulatedRun.h"
#include "TempFolder.h"
#include "TuneCommand.h"

namespace pidterm {
namespace {

ParamsRead Read(const RegulatorSettings& s, double setPoint) {
    const auto text = [](double v) { return std::to_string(std::lround(v)); };
    return {
        text(setPoint),    s.propGainText,    s.intlGainText, s.deriGainText,     text(s.propLimit),
        text(s.intlLimit), text(s.deriLimit), text(s.range),  text(s.fullOutput), "4"};
}

// The run as the recorder writes it: the connection's read, START, the samples, a save at each
// set point change. With `before`: connected to a regulator of those settings, then reconnected
// to the run's own before START.
std::string RecordingOf(const RunSamples& run,
                        const std::optional<RegulatorSettings>& before = std::nullopt) {
    std::string out(RecordingRow::kHeader);
    const RegulatorSettings& s = run.settings.front();
    const RunTime at{1'800'000'000'000, 60};
    RecordingRow::AppendEvent(out, at,
                              RecordingText::FormatEvent(RunEvent::Connected(
                                  "/dev/ttyUSB0", Read(before.value_or(s), run.setPoint[0]))));
    if (before)
        RecordingRow::AppendEvent(out, at,
                                  RecordingText::FormatEvent(RunEvent::Reconnected(
                                      "/dev/ttyUSB0", Read(s, run.setPoint[0]))));
    RecordingRow::AppendEvent(out, at,
                              RecordingText::FormatEvent(RunEvent::Plain(RunEventKind::Start)));
    for (std::size_t k = 0; k < run.Size(); ++k) {
        if (k > 0 && run.setPoint[k] != run.setPoint[k - 1])
            RecordingRow::AppendEvent(
                out, at, RecordingText::FormatEvent(RunEvent::Save({}, Read(s, run.setPoint[k]))));
        const auto millis = static_cast<std::int64_t>(std::lround(run.seconds[k] * 1000));
        const RecordedSample sample{static_cast<std::int64_t>(k), run.temperature[k],
                                    run.proportional[k], run.integral[k], run.differential[k]};
        RecordingRow::AppendSample(
            out, {at.unixMillis + millis, 60}, millis, sample,
            RecordingText::Encode(std::to_string(std::lround(run.setPoint[k]))),
            RecordingText::Encode(std::to_string(std::lround(s.range))));
    }
    return out;
}

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome Tune(const std::string& content, std::optional<std::size_t> step) {
    test::TempFolder folder;
    folder.WriteFile("run.csv", content);
    const auto files = MakeSystemRecordingFileSystem();
    std::ostringstream out, err;
    const int code = TuneCommand((folder.Path() / "run.csv").string(), step, *files, out, err);
    return {code, out.str(), err.str()};
}

TEST(TuneCommand, printsTheLawTheModelAndTheSuggestions) {
    const Outcome o = Tune(RecordingOf(test::SimulateRun({})), std::nullopt);
    EXPECT_EQ(o.code, 0) << o.err << o.out;
    EXPECT_EQ(o.err, "");
    for (const char* part : {"Step 1 of 1", "Prop_Gain", "K = 0.1", "degrees per output unit",
                             "T = ", "L = ", "SIMC", "AMIGO", "Ziegler-Nichols"})
        EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
}

// The values a reconnection read are those in force after it, as the window takes them from the
// run's timeline: one file, one answer.
TEST(TuneCommand, takesTheValuesReadAtAReconnection) {
    const test::RunPlan plan;
    const RunSamples run = test::SimulateRun(plan);
    const Outcome direct = Tune(RecordingOf(run), std::nullopt);
    const Outcome reconnected =
        Tune(RecordingOf(run, test::RunPlan::Settings(99, 7, 3)), std::nullopt);
    EXPECT_EQ(reconnected.code, 0) << reconnected.err << reconnected.out;
    // Past the first line, which names the file.
    EXPECT_EQ(reconnected.out.substr(reconnected.out.find('\n')),
              direct.out.substr(direct.out.find('\n')));
}

TEST(TuneCommand, noUsableStepEndsWithCodeOneAndTheReason) {
    test::RunPlan still;
    still.to = still.from;  // no set point change at all
    const std::string flat = RecordingOf(test::SimulateRun(still));
    const std::string one = RecordingOf(test::SimulateRun({}));
    struct Row {
        std::string content;
        std::optional<std::size_t> step;
        const char* reason;
    };
    const Row rows[] = {
        {flat, std::nullopt, "no set point change"},
        {one, 2, "has 1 set point change, not 2"},
        {"not a recording\n", std::nullopt, "pidterm: "},
    };
    for (const Row& row : rows) {
        const Outcome o = Tune(row.content, row.step);
        EXPECT_EQ(o.code, 1) << row.reason;
        EXPECT_NE(o.err.find(row.reason), std::string::npos) << o.err;
    }
}

}  // namespace
}  // namespace pidterm
