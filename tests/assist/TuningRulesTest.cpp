// The tuning rules and the gains' texts against the published formulas worked out by hand here.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <utility>

#include "FieldGains.h"
#include "GainText.h"
#include "TuningRules.h"

namespace pidterm {
namespace {

// K = 0.1 degree per count, T = 60 s, L = 6 s.
const OvenModel kOven{0.1, 60, 0, 6, 22};

struct RuleCase {
    const char* name;
    ControllerGains got;
    ControllerGains expected;
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, giveThePublishedFormulasValues) {
    const RuleCase& c = GetParam();
    EXPECT_NEAR(c.got.kc, c.expected.kc, 1e-3 * c.expected.kc);
    EXPECT_NEAR(c.got.ti, c.expected.ti, 1e-3 * c.expected.ti);
    EXPECT_NEAR(c.got.td, c.expected.td, 1e-3 * std::max(c.expected.td, 1.0));
}

INSTANTIATE_TEST_SUITE_P(
    FirstOrder, Rules,
    ::testing::Values(
        // SIMC (Skogestad 2003): Kc = T / (K (tc + L)) = 60 / (0.1 x 12) = 50;
        // Ti = min(T, 4 (tc + L)) = min(60, 48) = 48.
        RuleCase{"simc", SimcGains(kOven, 6, false), {50, 48, 0}},
        // A smoother tc = 3 L: Kc = 60 / (0.1 x 24) = 25, Ti = min(60, 96) = 60.
        RuleCase{"simcSmooth", SimcGains(kOven, 18, false), {25, 60, 0}},
        // AMIGO PI (Astrom and Hagglund 2004): K Kc = 0.15 + (0.35 - L T / (L + T)^2) T / L
        // = 0.15 + (0.35 - 360 / 4356) x 10 = 2.823554; Ti = 0.35 L + 13 L T^2 /
        // (T^2 + 12 L T + 7 L^2) = 2.1 + 280800 / 8172 = 36.461.
        RuleCase{"amigoPi", AmigoGains(kOven, false), {28.23554, 36.4612, 0}},
        // AMIGO PID: K Kc = 0.2 + 0.45 T / L = 4.7; Ti = (0.4 L + 0.8 T) / (L + 0.1 T) L = 25.2;
        // Td = 0.5 L T / (0.3 L + T) = 180 / 61.8 = 2.91262.
        RuleCase{"amigoPid", AmigoGains(kOven, true), {47, 25.2, 2.91262}},
        // Ziegler-Nichols step response, a = K L / T = 0.01: PID Kc = 1.2 / a = 120, Ti = 2 L,
        // Td = L / 2; PI Kc = 0.9 / a = 90, Ti = 3.33 L.
        RuleCase{"znPid", ZieglerNicholsGains(kOven, true), {120, 12, 3}},
        RuleCase{"znPi", ZieglerNicholsGains(kOven, false), {90, 20, 0}},
        // SIMC for two lags (T1 = 60, T2 = 10, L = 2, tc = 2): series Kc = 60 / (0.1 x 4) = 150,
        // Ti = min(60, 16) = 16, Td = T2 = 10; in parallel form Kc (1 + Td / Ti) = 243.75,
        // Ti + Td = 26, Ti Td / (Ti + Td) = 6.15385.
        RuleCase{"simcTwoLags", SimcGains({0.1, 60, 10, 2, 22}, 2, true), {243.75, 26, 6.15385}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HalfRule, givesHalfTheSecondLagToTheFirstAndHalfToTheDeadTime) {
    const OvenModel one = FirstOrderEquivalent({0.1, 60, 10, 2, 22}, 0.1);
    EXPECT_DOUBLE_EQ(one.lag, 65);
    EXPECT_DOUBLE_EQ(one.deadTime, 7);
    EXPECT_DOUBLE_EQ(one.secondLag, 0);
    // No dead time at all still leaves the sampling's own.
    EXPECT_DOUBLE_EQ(FirstOrderEquivalent({0.1, 60, 0, 0, 22}, 0.1).deadTime, 0.1);
}

struct TextCase {
    double value;
    const char* current;
    std::optional<std::string> expected;
};

TEST(GainText, takesTheFormOfTheFieldsText) {
    const TextCase cases[] = {
        {50.4, "50", "50"},
        {1.6, "2", "2"},
        {0.4, "2", "0"},
        {99999.4, "1", "99999"},
        {99999.6, "1", std::nullopt},  // six digits do not fit
        {0.0, "", "0"},
        // As many decimals as the field shows: a regulator that holds one refuses two.
        {1.23456, "2.5", "1.2"},
        {0.36, "0.5", "0.4"},
        {0.04, "0.5", "0"},
        {12.3456, "0,5", "12,3"},
        {1.23456, "2.500", "1.235"},
        {12.3456, "0.0001", "12.35"},  // fewer where five characters do not hold them
        {1234.56, "1.5", "1235"},
        {2.5, "1.25", "2.5"},  // trailing zeros dropped
        {0.0, "0.50", "0"},
        {-1, "5", std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), "5", std::nullopt},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(GainText(c.value, c.current), c.expected) << c.value << " as " << c.current;
}

TEST(GainText, readsBackWithEitherDecimalMarkAndNothingElse) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12,35", 12.35},
        {"12.5", 12.5},
        {"50", 50},
        {"-5", -5},
        {"", std::nullopt},
        {"5x", std::nullopt},
        {"1e3", std::nullopt},
        {" 5", std::nullopt},
        {"+5", std::nullopt},
        {"inf", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(GainTextValue(text), value) << text;
}

// The window's application takes the C locale from the environment; under a decimal comma
// strtod read "12.5" as 12 and printf wrote 12.5 as "12,5" in a field that shows '.'.
TEST(GainText, isWrittenAndReadAlikeUnderADecimalCommaLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no de_DE locale here";
    const std::optional<std::string> text = GainText(12.5, "0.4");
    const std::optional<double> value = GainTextValue("12.5");
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(text, "12.5");
    EXPECT_EQ(value, 12.5);
}

// An integral the field would round to 0 gets the least step the field shows: a whole field's
// 1, a one-decimal field's 0.1 (its regulator refuses 0.001), as far as five characters go.
TEST(FieldGains, raiseAConstituentRoundedTo0ToTheLeastStepTheFieldShows) {
    const std::pair<const char*, const char*> cases[] = {
        {"2", "1"}, {"0.5", "0.1"}, {"0,25", "0,01"}, {"0.1234", "0.001"}};
    for (const auto& [form, least] : cases) {
        RegulatorSettings settings;
        settings.propGainText = "50.0";
        settings.intlGainText = form;
        settings.deriGainText = "0";
        const std::optional<FieldGains> g = FittedFieldGains({40.04, 0.0004, 0}, settings, {});
        ASSERT_TRUE(g) << form;
        EXPECT_EQ(g->propGain, "40") << form;
        EXPECT_EQ(g->intlGain, least) << form;
        EXPECT_NE(g->adjustment.find(std::string("raised to ") + least), std::string::npos)
            << g->adjustment;
    }
}

}  // namespace
}  // namespace pidterm
