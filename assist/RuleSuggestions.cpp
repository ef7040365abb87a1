/*
 * Turns the fitted oven model into controller gain suggestions, one per tuning rule, and appends
 * them to the analysis with notes on what was dropped or adjusted. The fit and period must already
 * be filled in.
 */
#include "RuleSuggestions.h"

#include <optional>
#include <string>
#include <utility>

#include "FigureText.h"
#include "SimcSearch.h"
#include "SuggestionPredictor.h"

namespace pidterm {

void SuggestGains(TuningAnalysis& a, const TuningOptions& options) {
    SuggestionPredictor predictor(a, options);
    const bool derivative = predictor.Derivative();
    if (!derivative)
        a.notes.push_back(
            "The derivative constituent's law was not read: PI suggestions, "
            "Deri_Gain 0.");
    // Comes first in the list when there is one; an empty result adds no entry here.
    if (std::optional<Suggestion> simc = SimcSuggestion(a, options, predictor))
        a.suggestions.push_back(std::move(*simc));
    // Both rules below get this single-lag model, even where the chosen fit has two lags.
    const OvenModel one = FirstOrderEquivalent(a.fit.Chosen().model, a.period / 2);
    const std::pair<const char*, ControllerGains> others[] = {
        {"AMIGO", AmigoGains(one, derivative)},
        {"Ziegler-Nichols", ZieglerNicholsGains(one, derivative)}};
    for (const auto& [rule, gains] : others) {
        Suggestion suggestion;
        if (!predictor.Fill(rule, gains, suggestion, false)) {
            a.notes.push_back(std::string(rule) + ": its gains do not fit the fields (" +
                              FixedText(options.gainRange.least, 0) + " to " +
                              FixedText(options.gainRange.most, 0) + "): not offered.");
            continue;
        }
        // Read before the move below, which may leave the text empty.
        if (!suggestion.fieldAdjustment.empty())
            a.notes.push_back(std::string(rule) + ": " + suggestion.fieldAdjustment + ".");
        a.suggestions.push_back(std::move(suggestion));
    }
}

}  // namespace pidterm
