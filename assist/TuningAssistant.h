#pragma once

#include <string>

#include "AnalysisText.h"
#include "RunSamples.h"
#include "TuningAnalysis.h"

namespace pidterm {

/// Reads the law from the whole run, identifies the oven from the step's samples and suggests
/// gains by SIMC, AMIGO and Ziegler-Nichols, each with its predicted answer.
TuningAnalysis AnalyseStep(const RunSamples& run, const StepSpan& step,
                           const TuningOptions& options = {});

/// Suggests SIMC's gains again with tc from `options.closedLoopFactor`, lengthened as AnalyseStep
/// lengthens it to hold the overshoot limit, and predicts their step, leaving the other rules'
/// rows as they are: the SIMC row (first) is replaced, or a note says that a gain does not fit
/// its field. Nothing changes where the analysis gave no gains.
void ResuggestSimc(TuningAnalysis& analysis, const TuningOptions& options);

/// Sets `integralScaleNeeded` from the rows; where the integral's scale was read only coarsely
/// (`coarseIntegral`), keeps the rows whose Intl_Gain its error suits and says so in a note, or,
/// where none is left, refuses with the errors found and needed.
void HoldRowsToTheIntegralScale(TuningAnalysis& analysis);

}  // namespace pidterm
