/*
 * Builds the marker labels, with DurationText wording the times and kSaveOrder setting the order
 * of a save's changes.
 */
#include "MarkerLabelText.h"

#include <cstddef>

#include "FigureText.h"

namespace pidterm {

namespace {

std::string Shown(const std::string& text) {
    return text.empty() ? "(empty)" : text;
}

}  // namespace

std::string PauseLabel(double seconds) {
    return "paused " + DurationText(seconds);
}

std::string LinkLostLabel(double seconds) {
    return "link lost " + DurationText(seconds);
}

std::string SaveLabel(const ParamTexts& before, const ParamTexts& after) {
    std::string label;
    for (const SaveCommand& command : kSaveOrder) {
        const auto field = static_cast<std::size_t>(command.field);
        // Compares the texts, not numbers: "60" against "60.0" is listed as a change.
        if (before[field] == after[field]) continue;
        if (!label.empty()) label += ", ";
        label += std::string(command.keyword) + " " + Shown(before[field]) + " \u2192 " +
                 Shown(after[field]);
    }
    // An empty label here means that no field listed in kSaveOrder differed.
    return label.empty() ? "SAVE, nothing changed" : label;
}

}  // namespace pidterm
