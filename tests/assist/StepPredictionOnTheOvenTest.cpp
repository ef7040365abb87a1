// The predicted step against the simulator's own oven and regulator: its PidController run at
// its own 0.1 s loop on noisy readings in sixteenths of a degree, the true oven's temperature
// read by this test's own settling and overshoot, not by the step report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "PidController.h"
#include "StepPrediction.h"
#include "ThermalPlant.h"

namespace pidterm {
namespace {

struct OvenCase {
    const char* name;
    double timeConstant, sensorLag, deadTime, noise;
    RegulatorLaw::Kind kind;
    double scaleP, scaleI;
    std::int32_t pwm, propGain, intlGain;
};

struct Answer {
    double overshoot = 0;  // percent of the step
    std::optional<double> settling;
};

constexpr double kFrom = 60, kTo = 80, kAmbient = 22, kGain = 120, kLoop = 0.1;
constexpr double kBand = 0.5, kHold = 30;

RegulatorParams ParamsOf(const OvenCase& c) {
    RegulatorParams p;
    p.setPoint = static_cast<std::int32_t>(kFrom);
    p.propGain = c.propGain;
    p.intlGain = c.intlGain;
    p.deriGain = 0;
    p.propLimit = p.intlLimit = c.pwm;
    p.regulationRange = 30;
    p.pwmResolution = c.pwm;
    return p;
}

// The oven's answer to kFrom -> kTo after resting long at kFrom under the simulator's law.
Answer TrueOven(const OvenCase& c, double duration) {
    ThermalPlantConfig config;
    config.ambient = kAmbient;
    config.gain = kGain;
    config.timeConstant = c.timeConstant;
    config.sensorLag = c.sensorLag;
    config.deadTime = c.deadTime;
    config.noiseSigma = c.noise;
    config.seed = 7;
    ThermalPlant plant(config);
    PidController pid({c.kind, c.scaleP, c.scaleI, 1, kLoop, false});
    RegulatorParams params = ParamsOf(c);
    const auto step = [&] {
        const double reading = std::round(plant.Measure(kLoop) * 16) / 16;
        plant.Step(pid.Step(params, reading, kLoop).output / params.pwmResolution, kLoop);
    };
    const double rest = 20 * (c.timeConstant + c.sensorLag + c.deadTime);
    for (double t = 0; t < rest; t += kLoop)
        step();
    params.setPoint = static_cast<std::int32_t>(kTo);
    Answer answer;
    double lastOutside = 0, t = 0;
    for (; t < duration; t += kLoop) {
        step();
        const double y = plant.Temperature();
        answer.overshoot = std::max(answer.overshoot, 100 * (y - kTo) / (kTo - kFrom));
        if (std::abs(y - kTo) > kBand) lastOutside = t + kLoop;
    }
    if (t - lastOutside >= kHold) answer.settling = lastOutside;
    return answer;
}

Prediction Predicted(const OvenCase& c, double duration) {
    const OvenModel truth{kGain / c.pwm, c.timeConstant, c.sensorLag, c.deadTime, kAmbient};
    const RegulatorParams p = ParamsOf(c);
    RegulatorSettings s;
    s.propGain = p.propGain;
    s.intlGain = p.intlGain;
    s.propLimit = s.intlLimit = c.pwm;
    s.deriLimit = 100;
    s.range = c.kind == RegulatorLaw::Kind::Range ? 30 : 1e9;
    s.fullOutput = c.pwm;
    PredictedStep step{kFrom, kTo, kFrom, 0.2, duration};
    step.noise = c.noise;
    step.resolution = 1.0 / 16;
    return PredictStep(truth, s, {c.scaleP, c.scaleI, 1}, step);
}

// Each oven answers as predicted, within 10 % of the settling time and a point of overshoot.
// Read on the readings, noise that reaches the band (0.2 against 0.5) and a slow oven's long
// tail settled the prediction a tenth late; stepped at the 0.2 s sample period instead of the
// regulator's 0.1 s loop, a tight loop on a fast oven settled a third late (6.2 s against 4.6)
// and overshot 12 % against 8.3.
TEST(StepPredictionOnTheOven, settlesAndOvershootsAsTheSimulatedOvenDoes) {
    const OvenCase cases[] = {
        {"noise 0.2", 60, 0, 12, 0.2, RegulatorLaw::Kind::Range, 0.5, 0.25, 1000, 42, 1},
        {"slow oven, 16 bits", 600, 0, 60, 0.05, RegulatorLaw::Kind::Range, 0.5, 1, 65535, 4004, 3},
        {"two lags", 60, 18, 4, 0.05, RegulatorLaw::Kind::PidEverywhere, 0.5, 0.05, 1000, 19, 3},
        {"no dead time, tight", 60, 0, 0.2, 0.05, RegulatorLaw::Kind::Range, 0.1, 0.25, 1000, 9216,
         1687},
        {"fast oven, tight", 10, 0, 1, 0.05, RegulatorLaw::Kind::Range, 0.5, 0.25, 1000, 69, 14},
        {"fast oven, tighter", 10, 0, 0.5, 0.05, RegulatorLaw::Kind::Range, 0.5, 0.25, 1000, 120,
         30},
    };
    for (const OvenCase& c : cases) {
        const double duration = 10 * (c.timeConstant + c.sensorLag + c.deadTime);
        const Answer oven = TrueOven(c, duration);
        const StepReport predicted = Predicted(c, duration).report;
        ASSERT_TRUE(oven.settling && predicted.settlingTime) << c.name;
        EXPECT_NEAR(*predicted.settlingTime, *oven.settling, 0.1 * *oven.settling) << c.name;
        EXPECT_NEAR(predicted.overshootPercent.value_or(0), oven.overshoot, 1) << c.name;
    }
}

}  // namespace
}  // namespace pidterm
