// The set point in force per sample, kept as steps: looked up per sample and per visible range.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "SetPointHistory.h"

namespace pidterm {
namespace {

const SetPointReference k60{60, 10};
const SetPointReference k80{80, 10};

std::vector<SetPointStep> Steps(std::span<const SetPointStep> steps) {
    return {steps.begin(), steps.end()};
}

class SetPointHistoryTest : public ::testing::Test {
protected:
    // Connected at sample 0 with 60; a save of 80 before sample 600; a save with an unreadable
    // set point before sample 900.
    void SetUp() override {
        history.Set(0, k60);
        history.Set(600, k80);
        history.Set(900, std::nullopt);
    }
    SetPointHistory history;
};

TEST_F(SetPointHistoryTest, GivesEachSampleTheReferenceItWasTakenUnder) {
    EXPECT_EQ(history.At(0), k60);
    EXPECT_EQ(history.At(599), k60);
    EXPECT_EQ(history.At(600), k80);
    EXPECT_EQ(history.At(899), k80);
    EXPECT_EQ(history.At(900), std::nullopt);
    EXPECT_EQ(history.At(123456), std::nullopt);
}

TEST_F(SetPointHistoryTest, GivesTheStepsThatCoverAVisibleRange) {
    struct Row {
        std::size_t begin, end;
        std::vector<SetPointStep> expected;
    };
    const Row rows[] = {
        {0, 600, {{0, k60}}},
        {0, 601, {{0, k60}, {600, k80}}},
        {599, 600, {{0, k60}}},
        {600, 900, {{600, k80}}},
        {650, 5000, {{600, k80}, {900, std::nullopt}}},
        {0, 5000, {{0, k60}, {600, k80}, {900, std::nullopt}}},
        {700, 700, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "[" << row.begin << ", " << row.end << ")");
        EXPECT_EQ(Steps(history.StepsOver(row.begin, row.end)), row.expected);
    }
}

TEST(SetPointHistory, HasNothingBeforeItsFirstStep) {
    SetPointHistory history;
    history.Set(50, k60);
    EXPECT_EQ(history.At(49), std::nullopt);
    EXPECT_EQ(Steps(history.StepsOver(0, 50)), std::vector<SetPointStep>{});
    EXPECT_EQ(Steps(history.StepsOver(0, 51)), (std::vector<SetPointStep>{{50, k60}}));
}

TEST(SetPointHistory, AddsNoStepForTheSameReferenceAndReplacesOneAtTheSameSample) {
    SetPointHistory history;
    history.Set(0, k60);
    history.Set(300, k60);  // a save that changed only a gain
    history.Set(600, k80);
    history.Set(600, k60);  // a second save before the next sample: back to 60
    history.Set(700, k80);
    EXPECT_EQ(history.Steps(), (std::vector<SetPointStep>{{0, k60}, {700, k80}}));
}

TEST(SetPointHistory, StartsAfreshAfterAClear) {
    SetPointHistory history;
    history.Set(0, k60);
    history.Set(600, k80);
    history.Clear();
    history.Set(0, k80);
    EXPECT_EQ(history.Steps(), (std::vector<SetPointStep>{{0, k80}}));
}

}  // namespace
}  // namespace pidterm
