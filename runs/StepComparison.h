#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Recording.h"
#include "RunStep.h"
#include "RunsTable.h"

namespace pidterm {

/// Steps of any runs laid over each other: each answer as a curve of seconds from its set point
/// change, in degrees or as the fraction of its own step (0 at the value it started from, 1 at
/// the new set point), so steps of different sizes compare; and which step is best in each
/// column of figures.
class StepComparison {
public:
    enum class Scale { Degrees, Fraction };

    struct Curve {
        std::vector<double> seconds;  ///< from the change, ascending
        std::vector<double> values;
    };

    /// The seconds before the change that a curve shows of the value it started from.
    static constexpr double kBefore = 10;

    /// `step`'s answer in `recording` (the run the step was listed from): its samples from
    /// kBefore seconds before the change to the next change or the end of the run. A step with
    /// no size gives fractions of 0.
    static Curve Align(const Recording& recording, const RunStep& step, Scale scale);

    /// The columns a comparison marks the best of, and whether a lower value is better.
    static const std::vector<RunsTable::Column>& MarkedColumns();

    /// For each column of MarkedColumns, the rows of `steps` whose figure is best (several when
    /// they tie): the least rise, overshoot, settling time and IAE, the steady-state error
    /// nearest 0. No overshoot is the best overshoot; a step without the figure (not reached,
    /// not settled) is never best.
    static std::vector<std::vector<std::size_t>> Best(const std::vector<RunStep>& steps);
};

}  // namespace pidterm
