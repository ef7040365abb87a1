// The settling band of the step reports as the operator keeps it in the settings.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "FakeSettings.h"
#include "SettlingBand.h"

namespace pidterm::test {
namespace {

// One row: what is stored, where nothing means the key is absent, and what must come out. The
// fraction is the percent over 100, so 5 gives 0.05.
struct BandCase {
    const char* name;
    std::optional<double> percent, minimum;
    double fraction, least;
};

TEST(SettlingBand, TakesTheStoredValuesWithinRangeAndTheDefaultsForTheRest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each value falls back on its own: a percent of 0 gives 0.02 while the least width of 1
    // beside it is kept. The upper limit of 50 is itself accepted, and 0 is valid only as a least
    // width.
    const BandCase cases[] = {
        {"none stored", std::nullopt, std::nullopt, 0.02, 0.5},
        {"both", 5, 0.2, 0.05, 0.2},
        {"no least width", 1, 0, 0.01, 0},
        {"half the step at most", 50, 50, 0.5, 50},
        {"a percent of 0", 0, 1, 0.02, 1},
        {"over 50", 50.5, 50.5, 0.02, 0.5},
        {"negative", -2, -0.5, 0.02, 0.5},
        {"not a number", nan, nan, 0.02, 0.5},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so no stored value carries over.
        FakeSettings settings;
        if (c.percent) settings.numbers[SettlingBand::kPercentKey] = *c.percent;
        if (c.minimum) settings.numbers[SettlingBand::kMinimumKey] = *c.minimum;
        const StepResponseSettings band = SettlingBand::From(settings);
        EXPECT_DOUBLE_EQ(band.bandFraction, c.fraction);
        EXPECT_DOUBLE_EQ(band.bandMinimum, c.least);
    }
}

}  // namespace
}  // namespace pidterm::test
