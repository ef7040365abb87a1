#pragma once

#include <QString>
#include <vector>

#include "Recording.h"

namespace pidterm {

class GraphChart;

/// The events of a recorded run that its timeline does not mark, drawn on the chart of its
/// temperature: CONNECTED, CLEAR, REFUSED, LINK LOST and END, each a thin vertical line with its
/// name at the bottom of the plot, clear of the markers' labels at the top. (START, STOP and SAVE
/// are the pause and SAVE markers, and the set point band is drawn from the timeline, as in the
/// live graphs.) Events at one place share a line.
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

    /// Draws the marks of `recording` on `chart`, which owns them.
    static void Draw(const Recording& recording, GraphChart& chart);
};

}  // namespace pidterm
