// The figures between two cursors against the same figures worked out point by point.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "CursorStats.h"

namespace pidterm {
namespace {

// Checks MeasureBetweenCursors, its clipboard text and the running sums behind its means. The
// fixture fills four stores and one list of sample times, then has the sums follow the stores;
// Series() hands out pointers to both. The main test recomputes each figure by a plain loop over
// the store, for hand-picked and random cursor pairs in either order. The last test uses a store
// of its own, since it changes it between calls to Follow.
constexpr std::size_t kPoints = 20000;

// Four series of random values (a temperature and three large constituents), sampled every
// 200 ms with a pause of 134 s after sample 7000.
class CursorStatsTest : public ::testing::Test {
protected:
    // Fixed seeds repeat the same data on every run. The constituents are rounded to whole
    // numbers, so their sums, at most 20000 * 1000, are exact in a double.
    void SetUp() override {
        std::mt19937 random(5);
        std::normal_distribution<double> value(60, 15);
        std::uniform_real_distribution<double> constituent(-1000, 1000);
        for (std::size_t i = 0; i < kPoints; ++i) {
            const double x = static_cast<double>(i);
            stores[0].Add(x, value(random));
            for (std::size_t s = 1; s < stores.size(); ++s)
                stores[s].Add(x, std::round(constituent(random)));
            times.Append(0.2 * x + (i > 7000 ? 134 : 0));
        }
        // The sums follow only once the stores are full, because points added later would need
        // another Follow, as the SeriesSums test shows.
        for (std::size_t s = 0; s < stores.size(); ++s)
            sums[s].Follow(stores[s]);
    }

    // The pointers lead into the fixture, so the result must not outlive it.
    std::array<CursorSeries, 4> Series() const {
        return {{{"temperature", &stores[0], &sums[0]},
                 {"proportional", &stores[1], &sums[1]},
                 {"integral", &stores[2], &sums[2]},
                 {"differential", &stores[3], nullptr}}};  // the mean by reading every point
    }

    std::array<SeriesStore, 4> stores;
    std::array<SeriesSums, 4> sums;
    SampleTimes times;
};

TEST_F(CursorStatsTest, AgreesWithAPointByPointCount) {
    std::mt19937 random(9);
    std::uniform_int_distribution<std::size_t> index(0, kPoints - 1);
    std::vector<std::pair<std::size_t, std::size_t>> cursors = {
        {0, 0}, {0, kPoints - 1}, {kPoints - 1, 0}, {63, 64}, {64, 127}, {6990, 7010}, {5, 5}};
    for (int i = 0; i < 300; ++i)
        cursors.emplace_back(index(random), index(random));
    const auto series = Series();
    for (const auto& [a, b] : cursors) {
        SCOPED_TRACE(testing::Message() << "A " << a << ", B " << b);
        const CursorStats stats = MeasureBetweenCursors(a, b, times, series);
        // Both cursors' samples count, hence the + 1: A 5 and B 5 give one sample, A 6990 and B
        // 7010 give 21.
        const std::size_t begin = std::min(a, b), end = std::max(a, b) + 1;
        EXPECT_EQ(stats.samples, end - begin);
        // The time is signed, B minus A, and the casts come before the subtraction because an
        // unsigned one would wrap when B is left of A. A 6990 and B 7010 give 0.2 * 20 + 134 = 138
        // s, swapped -138 s.
        const double seconds = 0.2 * (static_cast<double>(b) - static_cast<double>(a)) +
                               134.0 * ((b > 7000) - (a > 7000));
        ASSERT_TRUE(stats.seconds);
        // Each of the two times may be off by the tolerance, so their difference may be off by
        // twice that.
        EXPECT_NEAR(*stats.seconds, seconds, 2 * SampleTimes::kDefaultTolerance);
        ASSERT_EQ(stats.series.size(), 4u);
        for (std::size_t s = 0; s < 4; ++s) {
            const SeriesStore& store = stores[s];
            const CursorStats::Series& got = stats.series[s];
            EXPECT_EQ(got.name, series[s].name);
            EXPECT_EQ(got.atA, store.YAt(a));
            EXPECT_EQ(got.atB, store.YAt(b));
            EXPECT_EQ(got.difference, store.YAt(b) - store.YAt(a));
            double min = store.YAt(begin), max = min, sum = 0;
            for (std::size_t i = begin; i < end; ++i) {
                min = std::min(min, store.YAt(i));
                max = std::max(max, store.YAt(i));
                sum += store.YAt(i);
            }
            EXPECT_EQ(got.min, min);
            EXPECT_EQ(got.max, max);
            // Unlike the extremes, which are stored values, a mean may round differently when
            // summed another way.
            EXPECT_NEAR(got.mean, sum / static_cast<double>(end - begin), 1e-9);
            if (a == b) {
                // With both cursors on one sample no time passes, so there is no slope to give.
                EXPECT_FALSE(got.slopePerMinute);
            } else {
                ASSERT_TRUE(got.slopePerMinute);
                EXPECT_NEAR(*got.slopePerMinute, got.difference / *stats.seconds * 60, 1e-9);
            }
        }
    }
}

// Cursor B is at sample 10 but only sample 0 has a time. Without the seconds there is no slope
// either.
TEST_F(CursorStatsTest, GivesNoTimeWhereTheSampleTimesEnd) {
    SampleTimes few;
    few.Append(0);
    const CursorStats stats = MeasureBetweenCursors(0, 10, few, Series());
    EXPECT_FALSE(stats.seconds);
    EXPECT_FALSE(stats.series[0].slopePerMinute);
}

TEST_F(CursorStatsTest, WritesATableForTheClipboard) {
    const CursorStats stats = MeasureBetweenCursors(100, 400, times, Series());
    const std::string text = CursorStatsText(stats);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "A: sample 100, B: sample 400, 301 samples, 60.0 s\n");
    EXPECT_NE(text.find("\nseries\tat A\tat B\tB - A\tper minute\tmin\tmax\tmean\n"),
              std::string::npos);
    // Six lines: the cursors, the column heads and one for each of the four series.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    EXPECT_NE(text.find("\nintegral\t"), std::string::npos);
}

TEST(SeriesSums, FollowsAStoreThatWasClearedOrRebuilt) {
    SeriesStore store;
    SeriesSums sums;
    for (int i = 0; i < 200; ++i)
        store.Add(i, 1);
    sums.Follow(store);
    EXPECT_EQ(sums.Sum(store, 0, 200), 200);
    store.Clear();
    for (int i = 0; i < 100; ++i)
        store.Add(i, 2);
    sums.Follow(store);
    // Sums left over from the ones would give 100 here.
    EXPECT_EQ(sums.Sum(store, 0, 100), 200);
    store.Add(50.5, 1000);  // before the last point: the store is rebuilt
    sums.Follow(store);
    EXPECT_EQ(sums.Size(), 101u);
    EXPECT_EQ(sums.Sum(store, 0, 101), 1200);
}

}  // namespace
}  // namespace pidterm
