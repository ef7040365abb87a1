// Steps laid over each other: aligned on their set point change, in degrees or as fractions of
// their own step, and the best of each figure marked.

#include <gtest/gtest.h>

#include "RecordingReader.h"
#include "RecordingSteps.h"
#include "RunsFolder.h"
#include "StepComparison.h"
#include "StepRecording.h"

namespace pidterm::test {
namespace {

using Scale = StepComparison::Scale;

// The value of `curve` at the sample nearest `seconds` from the change.
double At(const StepComparison::Curve& curve, double seconds) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < curve.seconds.size(); ++i)
        if (std::fabs(curve.seconds[i] - seconds) < std::fabs(curve.seconds[best] - seconds))
            best = i;
    return curve.values[best];
}

TEST(StepComparison, StepsOfDifferentSizesAlignOnTheirChange) {
    RunsFolder folder;
    StepRecording run;
    run.Step({80, "50", "2", "20", 200, 20, 0});  // up by 20
    run.Step({75, "50", "2", "20", 200, 20, 0});  // down by 5
    folder.Write("run.csv", run.Text());
    const RecordingSteps listed =
        RecordingSteps::Read(*folder.files, folder.Folder(), {"run.csv"}, {});
    ASSERT_EQ(listed.steps.size(), 2u);
    const auto system = MakeSystemRecordingFileSystem();
    const RecordingLoad load = RecordingReader::Open(folder.PathOf("run.csv").string(), *system);
    ASSERT_TRUE(load.recording);

    for (const RunStep& step : listed.steps) {
        SCOPED_TRACE(step.number);
        const auto degrees = StepComparison::Align(*load.recording, step, Scale::Degrees);
        const auto fraction = StepComparison::Align(*load.recording, step, Scale::Fraction);
        ASSERT_EQ(degrees.seconds, fraction.seconds);
        // From the seconds before the change (the pause the save took) to the next change.
        EXPECT_GE(degrees.seconds.front(), -StepComparison::kBefore);
        EXPECT_LT(degrees.seconds.front(), -5);
        EXPECT_NEAR(degrees.seconds.back(), 200, 4);
        EXPECT_NEAR(At(degrees, -1), step.setPointFrom, 0.1);
        EXPECT_NEAR(At(degrees, 190), step.setPointTo, 0.1);
        // One time constant after the change: 1 - 1/e of either step, whatever its size; the
        // answers began half a second after the change.
        EXPECT_NEAR(At(fraction, -1), 0, 0.01);
        EXPECT_NEAR(At(fraction, 20.5), 0.632, 0.02);
        EXPECT_NEAR(At(fraction, 190), 1, 0.02);
    }
}

TEST(StepComparison, MarksTheBestOfEachColumn) {
    std::vector<RunStep> steps(3);
    steps[0].riseTime = 10;
    steps[0].overshoot = 1.5;
    steps[0].settlingTime = 60;
    steps[0].steadyStateError = -0.5;
    steps[0].iae = 300;
    steps[1].riseTime = 12;  // no overshoot: the best there
    steps[1].steadyStateError = 0.25;
    steps[1].iae = 300;     // a tie
    steps[2].riseTime = 1;  // too small to count
    steps[2].tooSmall = true;
    const auto best = StepComparison::Best(steps);
    using R = std::vector<std::size_t>;
    ASSERT_EQ(best.size(), StepComparison::MarkedColumns().size());
    EXPECT_EQ(best[0], (R{0}));     // rise
    EXPECT_EQ(best[1], (R{1}));     // overshoot
    EXPECT_EQ(best[3], (R{0}));     // settling: the other never settled
    EXPECT_EQ(best[4], (R{1}));     // steady-state error, nearest 0
    EXPECT_EQ(best[5], (R{0, 1}));  // IAE
}

}  // namespace
}  // namespace pidterm::test
