// The step report where the old one went wrong: noise read as overshoot, nothing settling in
// ordinary noise, steps too small to measure, SAVEs taken back in one pause, and pauses counted as
// time in the band. Every expected figure comes from the response's formula and the noise put in,
// never from the report's own way of reading samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "StepResponse.h"

namespace pidterm {
namespace {

constexpr double kTick = 0.2;
constexpr double kChange = 100;  // the set point changes here, half a tick before a sample
constexpr double kSixteenth = 1.0 / 16;
constexpr unsigned kDraws = 20;  // of the noise, for each case

double FirstOrder(double tau, double t) {
    return 1 - std::exp(-t / tau);
}

// A response in degrees, `t` seconds after the change, before noise.
using Truth = std::function<double(double t)>;

struct Noise {
    double width = 0;  // uniform in +-width, or the standard deviation when gaussian
    bool gaussian = false;
    unsigned seed = 7;
};

// A reading as the regulator sends it: the true value plus the noise, in sixteenths of a degree.
class Sensor {
public:
    explicit Sensor(const Noise& noise) : m_noise(noise), m_random(noise.seed) {}
    double Read(double value) {
        const double n =
            m_noise.gaussian
                ? std::normal_distribution<double>(0, m_noise.width)(m_random)
                : std::uniform_real_distribution<double>(-m_noise.width, m_noise.width)(m_random);
        return std::round((value + n) / kSixteenth) * kSixteenth;
    }

private:
    Noise m_noise;
    std::mt19937 m_random;
};

// 10 s at `from`, the change to `to`, then `seconds` of the response `truth`, sampled every tick.
StepReport Respond(double from, double to, const Truth& truth, double seconds, const Noise& noise,
                   const StepResponseSettings& settings) {
    Sensor sensor(noise);
    StepResponse steps(settings);
    std::size_t sample = 0;
    for (double t = -10 + kTick / 2; t < 0; t += kTick)
        steps.Add(sample++, kChange + t, sensor.Read(from));
    steps.Change(sample, kChange, from, to);
    for (double t = kTick / 2; t <= seconds; t += kTick)
        steps.Add(sample++, kChange + t, sensor.Read(truth(t)));
    EXPECT_EQ(steps.Reports().size(), 1u);
    return steps.Reports().back();
}

// The last time before `until` the truth lies more than `band` from `target`, by a scan of the
// formula every millisecond.
double LastOutside(const Truth& truth, double target, double band, double until) {
    double last = 0;
    for (double t = 0; t < until; t += 1e-3)
        if (std::abs(truth(t) - target) > band) last = t;
    return last;
}

struct KnownAnswer {
    const char* name;
    double from, to;
    Truth truth;
    Noise noise;
    double bandMinimum = 0.5;
    double seconds = 300;
    // What the report must say.
    bool tooSmall = false;
    double steadyError = 0;  // set point - where the response ends up
    bool onMean = false;     // settling judged on the 2 s mean: the noise is wider than the band
    double settleSlack = 0;  // how far from the truth the value settling is judged on may read
    double deviation = 0;    // of the samples about the truth
};

// The noise of uniform +-0.04 degree read in sixteenths reaches 0.04 + 1/32 either side, with a
// deviation of sqrt(0.04^2 / 3 + (1/16)^2 / 12) = 0.03; the 2 s mean of gaussian noise of 0.24
// (eleven samples) has a deviation of 0.072, four of which make 0.29.
const KnownAnswer kCases[] = {
    {"overdamped, noise in sixteenths",
     60,
     80,
     [](double t) { return 60 + 20 * FirstOrder(10, t); },
     {0.04},
     0.5,
     300,
     false,
     0,
     false,
     0.04 + kSixteenth / 2,
     0.03},
    {"settling 0.3 above its set point",
     60,
     80,
     [](double t) { return 60 + 20.3 * FirstOrder(10, t); },
     {0.04},
     0.5,
     300,
     false,
     -0.3,
     false,
     0.04 + kSixteenth / 2,
     0.03},
    {"a step of 0.25 degree",
     60,
     60.25,
     [](double t) { return 60 + 0.25 * FirstOrder(10, t); },
     {0.04},
     0.5,
     300,
     true,
     0,
     false,
     0,
     0.03},
    {"80 to 70 in gaussian noise of 0.24, band 0.4",
     80,
     70,
     [](double t) { return 80 - 10 * FirstOrder(15, t); },
     {0.24, true},
     0.4,
     300,
     false,
     0,
     true,
     0.29,
     0.24},
};

TEST(StepResponseKnownAnswers, OvershootSettlingAndTooSmallStepsInNoise) {
    for (KnownAnswer c : kCases) {
        for (unsigned seed = 1; seed <= kDraws; ++seed) {
            c.noise.seed = seed;
            SCOPED_TRACE(testing::Message() << c.name << ", draw " << seed);
            StepResponseSettings settings;
            settings.bandMinimum = c.bandMinimum;
            const StepReport r = Respond(c.from, c.to, c.truth, c.seconds, c.noise, settings);
            const std::string text = StepReportText(r);
            SCOPED_TRACE(text);
            EXPECT_EQ(r.TooSmall(), c.tooSmall);
            // None of these goes beyond its set point by more than the noise.
            EXPECT_FALSE(r.overshoot);
            EXPECT_FALSE(r.peakTime);
            ASSERT_TRUE(r.steadyState);
            // The mean of the last 30 s (150 samples), within four of its deviations; sixteenths
            // round a value off by at most 1/32.
            EXPECT_NEAR(r.steadyState->mean, c.steadyError,
                        4 * c.deviation / std::sqrt(150.0) + kSixteenth / 2);
            if (c.tooSmall) {
                EXPECT_NE(
                    text.find("Step too small to measure: within the settling band (+/-0.50)\n"),
                    std::string::npos);
                EXPECT_EQ(text.find("Rise time"), std::string::npos);
                continue;
            }
            EXPECT_NE(text.find("Overshoot: none beyond the noise\nPeak time: none\n"),
                      std::string::npos);
            EXPECT_EQ(r.onMean, c.onMean);
            ASSERT_TRUE(r.settlingTime);
            EXPECT_GE(*r.settlingTime,
                      LastOutside(c.truth, c.to, r.band + c.settleSlack, 200) - kTick);
            EXPECT_LE(*r.settlingTime,
                      LastOutside(c.truth, c.to, r.band - c.settleSlack, 200) + kTick);
            if (c.onMean) {
                EXPECT_NE(text.find("Settling time (within +/-0.40, on the 2 s mean): "),
                          std::string::npos);
            }
        }
    }
}

// The noise estimate against the deviation put in: uniform noise of +-a has a deviation of
// a / sqrt(3), and reading in sixteenths adds that of a uniform error of a sixteenth's width,
// 1/16 / sqrt(12), independent of it. The estimate is the mean of 150 absolute second
// differences, neighbours correlated: about 10 % either way, three times that for any draw.
TEST(StepResponseKnownAnswers, EstimatesTheNoiseFromTheSamples) {
    const Truth truth = [](double t) { return 60 + 20 * FirstOrder(10, t); };
    for (const double width : {0.1, 0.3}) {
        for (unsigned seed = 1; seed <= kDraws; ++seed) {
            SCOPED_TRACE(testing::Message() << width << ", draw " << seed);
            const double deviation = std::sqrt(width * width / 3 + kSixteenth * kSixteenth / 12);
            const StepReport r = Respond(60, 80, truth, 200, {width, false, seed}, {});
            EXPECT_NEAR(r.noise, 3 * deviation, 0.3 * 3 * deviation);
        }
    }
}

// A real overshoot in the same noise is counted, and its peak stays where it was found.
TEST(StepResponseKnownAnswers, ARealOvershootInNoiseIsFoundOnce) {
    // Rises to 82 at 20 s, comes back to 80 by 40 s and stays.
    const Truth truth = [](double t) {
        if (t < 20) return 60 + 22 * std::sin(t / 20 * std::numbers::pi / 2);
        if (t < 40) return 82 - 2 * std::sin((t - 20) / 20 * std::numbers::pi / 2);
        return 80.0;
    };
    // The noise reaches 0.04 + 1/32 either side: any sample where the truth is within twice that
    // of the top may read highest.
    const double reach = 0.04 + kSixteenth / 2;
    double earliest = 100, latest = 0;
    for (double t = 0; t < 60; t += 1e-3) {
        if (truth(t) < 82 - 2 * reach) continue;
        earliest = std::min(earliest, t);
        latest = t;
    }
    for (unsigned seed = 1; seed <= kDraws; ++seed) {
        SCOPED_TRACE(seed);
        const StepReport r = Respond(60, 80, truth, 300, {0.04, false, seed}, {});
        ASSERT_TRUE(r.overshoot && r.peakTime);
        EXPECT_NEAR(*r.overshoot, 2, reach);
        EXPECT_GE(*r.peakTime, earliest - kTick / 2);
        EXPECT_LE(*r.peakTime, latest + kTick / 2);
    }
}

// 1.2 s in the band, a 150 s pause, then samples in the band: not settled until 30 s have been
// sampled there, and then read across the pause.
TEST(StepResponseKnownAnswers, APauseIsNeverTimeInTheBand) {
    StepResponse steps;
    steps.Add(0, 99.9, 60);
    steps.Change(1, 100, 60, 61);
    std::size_t sample = 1;
    double t = 100.1;
    for (int i = 0; i < 6; ++i, t += kTick)
        steps.Add(sample++, t, 60.75);
    t += 150;
    steps.Add(sample++, t, 61);
    EXPECT_FALSE(steps.Current()->settlingTime);
    EXPECT_TRUE(steps.Current()->inBand);
    // In the band from 100.07 s: 1.03 s sampled before the pause, then 0.2 s a sample.
    for (int i = 0; i < 144; ++i)
        steps.Add(sample++, t += kTick, 61);
    EXPECT_FALSE(steps.Current()->settlingTime);  // 1.03 + 28.8 s
    steps.Add(sample++, t += kTick, 61);
    ASSERT_TRUE(steps.Current()->settlingTime);
    // Came in between the change (60) and the first sample (60.75): at 60.5, two thirds of the way.
    EXPECT_NEAR(*steps.Current()->settlingTime, 0.1 * 2 / 3, 1e-9);
    EXPECT_NE(StepReportText(*steps.Current()).find(": 0.1 s, across 150.2 s without samples\n"),
              std::string::npos)
        << StepReportText(*steps.Current());
}

// 60 -> 70 with samples, then SAVEs in one pause: exactly one report runs on with samples.
TEST(StepResponseKnownAnswers, SavesInOnePauseLeaveOneRunningReport) {
    struct Case {
        std::vector<double> saves;  // the set points saved in the pause, from 70
        std::size_t reports;        // reports after the samples that follow
        double runningFrom, runningTo;
    };
    for (const Case& c : {Case{{80, 70}, 1, 60, 70}, Case{{80, 90, 70}, 1, 60, 70},
                          Case{{80, 90}, 2, 70, 90}, Case{{80, 60}, 2, 70, 60}}) {
        SCOPED_TRACE(testing::Message() << c.saves.size() << " saves, the last " << c.saves.back());
        StepResponse steps;
        std::size_t sample = 0;
        steps.Add(sample++, 99.9, 60);
        steps.Change(sample, 100, 60, 70);
        double t = 100.1;
        for (; t < 160; t += kTick)
            steps.Add(sample++, t, 60 + 10 * FirstOrder(5, t - 100));
        double from = 70;
        for (const double to : c.saves) {
            steps.Change(sample, t += 5, from, to);
            from = to;
        }
        const std::size_t before = sample;
        for (const double end = t + 80; t < end; t += kTick)
            steps.Add(sample++, t, 70);
        ASSERT_EQ(steps.Reports().size(), c.reports);
        std::size_t running = 0;
        for (const StepReport& r : steps.Reports())
            running += r.end == StepReport::End::Running;
        EXPECT_EQ(running, 1u);
        const StepReport& last = *steps.Current();
        EXPECT_EQ(last.end, StepReport::End::Running);
        EXPECT_EQ(last.setPointFrom, c.runningFrom);
        EXPECT_EQ(last.setPointTo, c.runningTo);
        if (c.reports == 1) {
            EXPECT_EQ(last.samples, sample - 1);  // every sample after the change
            EXPECT_TRUE(last.settlingTime);       // at exactly 70 for 80 s
        } else {
            EXPECT_EQ(last.samples, sample - before);
        }
    }
}

}  // namespace
}  // namespace pidterm
