// When a noisy rising value passed a level: the middle of its first and last upward crossings
// before it got clear of the level.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "LevelCrossing.h"

namespace pidterm {
namespace {

// Values at t = 0, 1, 2, ... against the level 10 with a margin of 1.
std::optional<double> CrossingOf(const std::vector<double>& values) {
    LevelCrossing crossing(10, 1);
    for (std::size_t i = 1; i < values.size(); ++i)
        crossing.Observe(static_cast<double>(i - 1), values[i - 1], static_cast<double>(i),
                         values[i]);
    return crossing.Time();
}

TEST(LevelCrossing, TakesTheMiddleOfTheCrossingsBeforeTheValueGotClear) {
    const struct {
        const char* what;
        std::vector<double> values;
        std::optional<double> expected;
    } rows[] = {
        {"not reached", {0, 5, 9.9}, std::nullopt},
        {"one crossing, interpolated", {0, 8, 12}, 1.5},
        {"reaching the level counts", {0, 10}, 1.0},
        {"noise: up, down, up", {8, 10.5, 9.5, 10.5, 12}, (0.8 + 2.5) / 2},
        {"still near the level: the last crossing so far counts",
         {8, 10.5, 9.5, 10.5},
         (0.8 + 2.5) / 2},
        {"a dip after getting clear changes nothing", {8, 12, 9, 12}, 0.5},
        {"clear exactly at the margin", {8, 11, 9, 12}, 2.0 / 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<double> got = CrossingOf(row.values);
        ASSERT_EQ(got.has_value(), row.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *row.expected);
        }
    }
}

}  // namespace
}  // namespace pidterm
