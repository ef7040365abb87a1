#pragma once

#include "TuningAnalysis.h"

namespace pidterm {

/// Fills `analysis.suggestions` with SIMC's (SimcSuggestion), AMIGO's and Ziegler-Nichols'
/// gains as the fields take them, each with its predicted step, and says in `analysis.notes`
/// what the operator should know: PI alone where the derivative's law was not read, a rule whose
/// gains were fitted to the fields or do not fit them (then not offered). The analysis's law,
/// fit and measured step are those it was made with.
void SuggestGains(TuningAnalysis& analysis, const TuningOptions& options);

}  // namespace pidterm
