// The settling band of the step reports as the operator keeps it in the settings and chooses it
// from the graphs' menu.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "FakeSettings.h"
#include "ScriptedBandDialog.h"
#include "SettlingBand.h"

namespace pidterm::test {
namespace {

// Table rows run through SettlingBand::From, each on its own FakeSettings, so no stored number
// reaches the next row. The menu's choice is then driven with scripted dialog answers: a callback
// collects the bands it applies, and the tests compare that list, the stored numbers and the band
// the dialog was asked with. The list already has one entry before any dialog, as building the
// choice applies the stored band.
struct BandCase {
    const char* name;
    // An empty optional leaves its key unset, which is not the same as storing 0.
    std::optional<double> percent, minimum;
    double fraction, least;
};

TEST(SettlingBand, TakesTheStoredValuesWithinRangeAndTheDefaultsForTheRest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The two values are judged apart: a percent of 0 falls back to 0.02 while the 1 beside it is
    // kept. A least width of 0 is valid, and 50 percent is still taken while 50.5 is not.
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
        FakeSettings settings;
        if (c.percent) settings.numbers[SettlingBand::kPercentKey] = *c.percent;
        if (c.minimum) settings.numbers[SettlingBand::kMinimumKey] = *c.minimum;
        const StepResponseSettings band = SettlingBand::From(settings);
        EXPECT_DOUBLE_EQ(band.bandFraction, c.fraction);
        EXPECT_DOUBLE_EQ(band.bandMinimum, c.least);
    }
}

StepResponseSettings Band(double percent, double minimum) {
    StepResponseSettings band;
    band.bandFraction = percent / 100;
    band.bandMinimum = minimum;
    return band;
}

class BandChoice : public ::testing::Test {
protected:
    BandChoice() {
        // Neither number is a default (2 % and 0.5), so a fallback to the defaults would show.
        settings.numbers[SettlingBand::kPercentKey] = 3;
        settings.numbers[SettlingBand::kMinimumKey] = 0.25;
    }

    // Built on first use, because construction already applies the stored band; later calls return
    // the same object.
    SettlingBandChoice& Choice() {
        if (!choice) {
            choice.emplace(settings, dialog,
                           [this](const StepResponseSettings& band) { applied.push_back(band); });
        }
        return *choice;
    }

    FakeSettings settings;
    ScriptedBandDialog dialog;
    std::vector<StepResponseSettings> applied;
    std::optional<SettlingBandChoice> choice;
};

TEST_F(BandChoice, AppliesTheStoredBandAtOnce) {
    Choice();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_DOUBLE_EQ(applied[0].bandFraction, 0.03);
    EXPECT_DOUBLE_EQ(applied[0].bandMinimum, 0.25);
}

TEST_F(BandChoice, KeepsAndAppliesAChosenBandAndLeavesAllAsItWasOnACancel) {
    Choice();
    dialog.answers = {Band(10, 1), std::nullopt};
    Choice().Choose(nullptr);
    EXPECT_DOUBLE_EQ(dialog.asked.at(0).bandFraction, 0.03);  // asked with the stored band
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_DOUBLE_EQ(applied[1].bandFraction, 0.1);
    EXPECT_DOUBLE_EQ(applied[1].bandMinimum, 1);
    EXPECT_DOUBLE_EQ(settings.numbers[SettlingBand::kPercentKey], 10);
    EXPECT_DOUBLE_EQ(settings.numbers[SettlingBand::kMinimumKey], 1);
    EXPECT_DOUBLE_EQ(SettlingBand::From(settings).bandFraction, 0.1);  // read back next time

    Choice().Choose(nullptr);  // cancelled
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_DOUBLE_EQ(Choice().Current().bandFraction, 0.1);
    EXPECT_DOUBLE_EQ(settings.numbers[SettlingBand::kPercentKey], 10);
}

}  // namespace
}  // namespace pidterm::test
