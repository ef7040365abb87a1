#pragma once

#include <string>
#include <vector>

#include "FieldGains.h"
#include "LawReading.h"
#include "OvenFit.h"
#include "RunSamples.h"
#include "StepPrediction.h"
#include "StepReport.h"
#include "StepResponseSettings.h"
#include "TuningRules.h"

namespace pidterm {

struct TuningOptions {
    /// SIMC's closed-loop time constant as a multiple of the dead time: below 1 tighter, above
    /// smoother.
    double closedLoopFactor = 1;
    /// SIMC's tc is lengthened from there, first as far as its gains need to fit the fields, then
    /// (by a fifth at a time, at most to 10.7 times, never so far that a field rounds a gain the
    /// rule asks for to 0) until the predicted overshoot is at most this, percent of the step;
    /// infinity: never. 4 %: the predictions come within a
    /// point or so of the simulated ovens' steps, so the step tried stays within 5 %.
    double overshootLimit = 4;
    double maxDeadTime = 60;
    StepResponseSettings band;
    /// What each gain field takes: no suggestion leaves it.
    GainRange gainRange;
};

/// One rule's gains, as the fields would take them, and what they are predicted to give.
struct Suggestion {
    std::string rule;
    ControllerGains gains;
    /// SIMC's closed-loop time constant tc, seconds; 0 for the other rules.
    double closedLoopTime = 0;
    /// SIMC: no tc tried brought the predicted overshoot within the limit; this one overshoots
    /// least.
    bool overshootFlagged = false;
    /// SIMC: the dead time of the model it was applied to (two lags by the half rule, at least
    /// half a sample); tc is read against it.
    double closedLoopDeadTime = 0;
    /// Where the noisy runs settle at two times far apart (SettlingSpread), what the row says of
    /// it: its settling time is not to be trusted. Empty where they agree.
    std::string settlingDoubt;
    /// What was changed for the gains to fit the fields (FittedFieldGains); empty when nothing.
    std::string fieldAdjustment;
    std::string propGain;
    std::string intlGain;
    std::string deriGain;
    Prediction prediction;
};

/// Everything the assistant found for one set point change.
struct TuningAnalysis {
    StepSpan step;
    RegulatorSettings settings;  ///< in force at the change
    LawReading law;
    OvenFit fit;
    /// Why no gains are given (no usable step, the law or the model not explaining the data);
    /// empty when they are.
    std::string refusal;
    /// What the operator should know beside (a contradiction, a constituent left out).
    std::vector<std::string> notes;
    std::vector<Suggestion> suggestions;
    /// Where the integral's scale was read only within kMostCoarseLawScaleError (its law's
    /// problem at the strict bar): the rows are held to those whose Intl_Gain field step is
    /// coarser than that (HoldRowsToTheIntegralScale). Empty where it was read within the bar.
    std::string coarseIntegral;
    /// The error of the integral's scale the rows made would be offered at, the loosest of them;
    /// kMostCoarseLawScaleError where no rows were made to say.
    double integralScaleNeeded = kMostCoarseLawScaleError;
    /// Where the model does not reproduce the measured step under the gains in force
    /// (ReproductionOf), why, with the numbers: every suggestion is then given with that warning.
    std::string doubt;
    /// The measured answer, on the fit's uniform grid from the change, and its report.
    double period = 0;
    /// The readings' resolution over the step (degrees; 0 when none shows).
    double resolution = 0;
    std::vector<double> measured;
    /// When `measured` starts, seconds after the regulator took the new set point (the pause
    /// the change fell in is not part of it).
    double measuredStart = 0;
    StepReport measuredReport;
    /// The temperature the oven rested at when the set point changed, where the predictions
    /// start: the last reading before the pause the change fell in, else the first after it.
    double restingValue = 0;
};

}  // namespace pidterm
