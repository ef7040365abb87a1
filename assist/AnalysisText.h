#pragma once

#include <string>

#include "TuningAnalysis.h"

namespace pidterm {

/// The law read, as lines of text: the assumed output and each constituent's scale and fit.
std::string LawText(const TuningAnalysis& analysis);

/// The model and its fit, the notes and, where no gains are given, why; as lines of text.
std::string ModelText(const TuningAnalysis& analysis);

/// The analysis as lines of text, numbers with '.' in any locale.
std::string AnalysisText(const TuningAnalysis& analysis);

}  // namespace pidterm
