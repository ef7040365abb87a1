#pragma once

#include <deque>
#include <optional>

#include "SettlingBand.h"

namespace pidterm::test {

/// Answers the settling band dialog from a script: each question takes the next answer (nothing
/// is a cancel) and keeps the band it was asked with.
class ScriptedBandDialog final : public SettlingBandDialog {
public:
    std::optional<StepResponseSettings> Ask(QWidget*,
                                            const StepResponseSettings& current) override {
        asked.push_back(current);
        if (answers.empty()) return std::nullopt;
        const std::optional<StepResponseSettings> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<StepResponseSettings>> answers;
    std::deque<StepResponseSettings> asked;
};

}  // namespace pidterm::test
