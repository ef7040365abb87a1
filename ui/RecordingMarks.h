#pragma once

#include <QString>
#include <vector>

#include "Recording.h"

namespace pidterm {

class GraphChart;

/// What a recorded run holds beside its samples, drawn on the chart of its temperature: the set
/// point and regulation range as they were recorded (a light grey band and a dashed line over
/// the samples they were recorded with, stepping where a SAVE changed them), and each event as
/// a thin vertical line with its name at the top of the plot. Events at one place share a line.
class RecordingMarks {
public:
    /// A mark: where it is drawn and what it says.
    struct EventMark {
        double x = 0;
        QString label;
    };

    /// The event lines of `recording`: between the samples around each event (at the first or
    /// last sample for events before or after all of them), in ascending X.
    static std::vector<EventMark> EventMarks(const Recording& recording);

    /// Draws the marks of `recording` on `chart`, which owns them; the band and the line widen
    /// its automatic Y range.
    static void Draw(const Recording& recording, GraphChart& chart);
};

}  // namespace pidterm
