// Sample times kept as runs of evenly spaced samples: every time within the tolerance of the one
// given, in order, and the look-ups from a time agree with a search over every sample.

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "SampleTimes.h"

namespace pidterm {
namespace {

constexpr double kTolerance = SampleTimes::kDefaultTolerance;

// Ticks of 200 ms with up to `jitter` either way, a pause of `pause` seconds after `pauseAt`.
std::vector<double> Ticks(std::size_t count, double jitter, std::size_t pauseAt, double pause) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> wobble(-jitter, jitter);
    std::vector<double> times;
    for (std::size_t i = 0; i < count; ++i) {
        const double extra = i >= pauseAt ? pause : 0;
        times.push_back(1000 + 0.2 * static_cast<double>(i) + extra + wobble(random));
    }
    return times;
}

SampleTimes Kept(const std::vector<double>& times) {
    SampleTimes kept;
    for (double t : times)
        kept.Append(t);
    return kept;
}

void ExpectWithinToleranceAndInOrder(const SampleTimes& kept, const std::vector<double>& given) {
    ASSERT_EQ(kept.Size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        ASSERT_NEAR(kept.TimeAt(i), given[i], kTolerance * (1 + 1e-9)) << "sample " << i;
        if (i > 0) {
            ASSERT_LE(kept.TimeAt(i - 1), kept.TimeAt(i)) << "sample " << i;
        }
    }
}

TEST(SampleTimes, KeepsJitteryTicksInOneRunWithinTheTolerance) {
    const std::vector<double> given = Ticks(20000, 0.008, 20000, 0);
    const SampleTimes kept = Kept(given);
    ExpectWithinToleranceAndInOrder(kept, given);
    EXPECT_EQ(kept.RunCount(), 1u);
}

TEST(SampleTimes, FollowsASlowTimerWithTheRunsPeriod) {
    std::vector<double> given;
    for (int i = 0; i < 50000; ++i)
        given.push_back(0.2003 * i);  // a timer 0.15 % slow
    const SampleTimes kept = Kept(given);
    ExpectWithinToleranceAndInOrder(kept, given);
    EXPECT_EQ(kept.RunCount(), 1u);
}

TEST(SampleTimes, StartsARunAtAPauseAndKeepsItsLengthExactly) {
    const std::vector<double> given = Ticks(3000, 0.005, 1000, 134);
    const SampleTimes kept = Kept(given);
    ExpectWithinToleranceAndInOrder(kept, given);
    EXPECT_EQ(kept.RunCount(), 2u);
    EXPECT_EQ(kept.TimeAt(1000), given[1000]);  // a run's start is kept as given
    EXPECT_NEAR(kept.TimeAt(1000) - kept.TimeAt(999), 134.2, 0.02 + kTolerance);
    // The samples of the pause's 134 s: none.
    EXPECT_EQ(kept.SamplesBetween(kept.TimeAt(999) + 0.1, kept.TimeAt(1000)), 0u);
    EXPECT_EQ(kept.SamplesBetween(kept.TimeAt(999), kept.TimeAt(1000) + 0.01), 2u);
}

TEST(SampleTimes, FindsTheFirstSampleAtATimeAsASearchOverEverySampleDoes) {
    // Irregular on purpose: pauses, late ticks, bursts of equal times.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> kind(0, 19);
    std::vector<double> given;
    double t = 50;
    for (int i = 0; i < 4000; ++i) {
        const int k = kind(random);
        t += k == 0 ? 30.0 : k == 1 ? 0.35 : k == 2 ? 0.0 : 0.2;
        given.push_back(t);
    }
    const SampleTimes kept = Kept(given);
    ExpectWithinToleranceAndInOrder(kept, given);
    std::uniform_real_distribution<double> at(40, t + 10);
    for (int q = 0; q < 3000; ++q) {
        const double s =
            q < 2000 ? at(random) : kept.TimeAt(static_cast<std::size_t>(q) * 2 % 4000);
        std::size_t expected = 0;
        while (expected < kept.Size() && kept.TimeAt(expected) < s)
            ++expected;
        ASSERT_EQ(kept.LowerBound(s), expected) << "at " << s;
    }
}

TEST(SampleTimes, TakesATimeThatGoesBackAsThePreviousOne) {
    SampleTimes kept;
    kept.Append(10);
    kept.Append(10.2);
    kept.Append(9);
    EXPECT_DOUBLE_EQ(kept.TimeAt(2), 10.2);
}

TEST(SampleTimes, StartsAgainAfterAClear) {
    SampleTimes kept = Kept(Ticks(100, 0, 100, 0));
    kept.Clear();
    EXPECT_TRUE(kept.Empty());
    EXPECT_EQ(kept.LowerBound(0), 0u);
    kept.Append(5);
    EXPECT_EQ(kept.TimeAt(0), 5);
    EXPECT_EQ(kept.LowerBound(5.1), 1u);
}

}  // namespace
}  // namespace pidterm
