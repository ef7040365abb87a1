#pragma once

#include <optional>

#include "SuggestionPredictor.h"
#include "TuningAnalysis.h"

namespace pidterm {

/// SIMC's suggestion for the analysis's oven, tc from `options.closedLoopFactor` times the dead
/// time, lengthened first as far as its gains need to fit the fields, then by a fifth at a time
/// while the predicted overshoot is above `options.overshootLimit`. A lag-dominant oven
/// overshoots a set point step by design under tc = L (the integral time 4 (tc + L) is shorter
/// than the lag): 17 % at L/T = 0.05 without the clamp. Where no tc tried gets within the limit
/// (a field too coarse for the gain the oven needs), the one predicted to overshoot least is
/// given, flagged. Where tc had to be lengthened for the overshoot, a PI's integral time
/// lengthened instead toward the lag at the first tc (its gain kept) is tried too, and given
/// where it holds the limit with less predicted IAE ("SIMC: Ti lengthened …"): on a lag-dominant
/// oven the overshoot is the integral's doing. The first tc tried keeps every constituent (a
/// field's least step where it would round one to 0); a later one that loses one ends the
/// lengthening. Each lengthening, a field's adjustment and a flag are told in `analysis.notes`
/// ("SIMC: …"). Nothing, with a note, when no tc fits the fields.
std::optional<Suggestion> SimcSuggestion(TuningAnalysis& analysis, const TuningOptions& options,
                                         SuggestionPredictor& predictor);

}  // namespace pidterm
