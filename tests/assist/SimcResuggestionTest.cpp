// SIMC suggested again for the slider on a thread of its own: positions asked for meanwhile
// coalesced into the latest, the row the operator chose kept.

#include <gtest/gtest.h>

#include <chrono>

#include "SimcResuggestion.h"
#include "SimulatedRun.h"

namespace pidterm {
namespace {

constexpr std::chrono::seconds kLimit{30};

TEST(SimcResuggestion, positionsAskedForMeanwhileAreCoalescedIntoTheLatest) {
    const TuningSession shown(test::SimulateRun(test::RunPlan{}), std::nullopt, true);
    ASSERT_TRUE(shown.CanTune()) << shown.Text();
    SimcResuggestion resuggestion;
    for (const int position : {10, 20, 30, 0})
        resuggestion.Request(shown, position);
    EXPECT_TRUE(resuggestion.Busy());
    std::vector<int> made;
    TuningSession latest = shown;
    while (resuggestion.Busy()) {
        std::optional<TuningSession> next = resuggestion.Take(latest, kLimit);
        ASSERT_TRUE(next);
        made.push_back(next->SliderPosition());
        latest = std::move(*next);
    }
    // The first asked for, then the last: those between were never made.
    EXPECT_EQ(made, (std::vector<int>{10, 0}));
    TuningSession direct = shown;
    direct.SetSliderPosition(0);
    EXPECT_EQ(latest.Rows(), direct.Rows());
}

TEST(SimcResuggestion, theRowChosenMeanwhileIsKeptAndADroppedOneIsNeverShown) {
    TuningSession shown(test::SimulateRun(test::RunPlan{}), std::nullopt, true);
    SimcResuggestion resuggestion;
    resuggestion.Request(shown, 0);
    shown.ChooseRow(1);  // AMIGO, while SIMC is being suggested again
    const std::optional<TuningSession> made = resuggestion.Take(shown, kLimit);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ChosenRow(), std::optional<std::size_t>(1));
    resuggestion.Request(*made, 100);
    resuggestion.Drop();
    EXPECT_FALSE(resuggestion.Busy());
    EXPECT_FALSE(resuggestion.Take(*made, std::chrono::milliseconds(10)));
}

}  // namespace
}  // namespace pidterm
