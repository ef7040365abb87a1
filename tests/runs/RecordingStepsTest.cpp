// A recording's steps as the runs' table lists them: the figures of the step reports a reopened
// run draws, the values in force and the port, and the IAE summed from the file's own rows.

#include <gtest/gtest.h>

#include <cmath>

#include "RecordingReader.h"
#include "RecordingReplay.h"
#include "RecordingSteps.h"
#include "RunsFolder.h"
#include "StepRecording.h"

namespace pidterm::test {
namespace {

std::string TwoSteps() {
    StepRecording run(60, "/dev/ttyUSB3");
    run.Step({80, "40", "3", "10", 150, 12, 4});
    run.Step({70, "55", "1", "0", 120, 20, 0});
    return run.Text();
}

// Trapezoids over the rows' own seconds, apart from the table's code: the samples of
// [begin, end) no more than a second apart.
double IaeFromRows(const Recording& run, std::size_t begin, std::size_t end, double setPoint) {
    double sum = 0;
    for (std::size_t k = begin + 1; k < end; ++k) {
        const double dt = run.Seconds().YAt(k) - run.Seconds().YAt(k - 1);
        if (dt > 1) continue;
        sum += dt *
               (std::fabs(setPoint - run.Temperature().YAt(k)) +
                std::fabs(setPoint - run.Temperature().YAt(k - 1))) /
               2;
    }
    return sum;
}

TEST(RecordingSteps, TheRowsGiveTheFiguresOfTheReopenedRunsStepReports) {
    RunsFolder folder;
    folder.Write("run.csv", TwoSteps());
    const StepResponseSettings band{0.03, 0.4, 20, 20, 2};
    const RecordingSteps listed =
        RecordingSteps::Read(*folder.files, folder.Folder(), {"run.csv", 1, 2}, band);
    ASSERT_EQ(listed.error, "");

    // The reopened run, as its windows read and replay it.
    const auto system = MakeSystemRecordingFileSystem();
    RecordingLoad load = RecordingReader::Open(folder.PathOf("run.csv").string(), *system);
    ASSERT_NE(load.recording, nullptr);
    const RecordingReplay replay(*load.recording, band);
    const auto reports = replay.Timeline().Steps().Reports();

    ASSERT_EQ(listed.steps.size(), 2u);
    ASSERT_EQ(reports.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RunStep& row = listed.steps[i];
        const StepReport& box = reports[i];
        EXPECT_EQ(row.number, i + 1);
        EXPECT_EQ(row.changeSample, box.changeSample);
        EXPECT_EQ(row.setPointFrom, box.setPointFrom);
        EXPECT_EQ(row.setPointTo, box.setPointTo);
        EXPECT_EQ(row.riseTime, box.riseTime);
        EXPECT_EQ(row.overshoot, box.overshoot);
        EXPECT_EQ(row.peakTime, box.peakTime);
        EXPECT_EQ(row.settlingTime, box.settlingTime);
        ASSERT_TRUE(box.steadyState);
        EXPECT_EQ(row.steadyStateError, box.steadyState->mean);
        EXPECT_EQ(row.port, "/dev/ttyUSB3");
        EXPECT_EQ(row.when.unixMillis,
                  load.recording->Start().unixMillis + std::llround(box.changeTime * 1000));
        const std::size_t end = i == 0 ? reports[1].changeSample : load.recording->Size();
        ASSERT_TRUE(row.iae);
        EXPECT_NEAR(*row.iae, IaeFromRows(*load.recording, box.changeSample, end, box.setPointTo),
                    0.05);
    }
    // The fixture's answers give every figure: a rise, an overshoot on the first, settling.
    EXPECT_TRUE(listed.steps[0].riseTime && listed.steps[0].overshoot);
    EXPECT_FALSE(listed.steps[1].overshoot);
    EXPECT_TRUE(listed.steps[1].settlingTime);
    EXPECT_EQ(
        listed.steps[0].propGain + "/" + listed.steps[0].intlGain + "/" + listed.steps[0].deriGain,
        "40/3/10");
    EXPECT_EQ(listed.steps[1].propGain, "55");
    EXPECT_EQ(listed.start.unixMillis, StepRecording::kStart);
}

}  // namespace
}  // namespace pidterm::test
