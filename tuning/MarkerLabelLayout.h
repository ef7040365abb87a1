#pragma once

#include <span>
#include <vector>

namespace pidterm {

/// A marker's label to place: the marker line's x and the width of its whole text (pixels).
struct MarkerLabel {
    double x = 0;
    double width = 0;
};

/// Where a label goes: row 0 is the top one. `width` is what it may take: less than its text's
/// when the text has to be elided. A label that is not shown has only its line drawn.
struct PlacedMarkerLabel {
    double left = 0;
    double width = 0;
    int row = -1;
    bool shown = false;
    bool elided = false;
};

/// The strip the labels are placed in.
struct MarkerLabelSpace {
    double left = 0;
    double right = 0;
    int rows = 1;
    /// Free pixels kept between two labels of a row.
    double gap = 4;
    /// No label is elided below this width (an ellipsis and a character or two); a label that
    /// would need it is not shown instead.
    double minWidth = 24;
};

/// Places the labels so that no two shown labels of a row overlap or come closer than the gap,
/// and all lie within the strip.
///
/// A label starts at its marker (moved left only as far as the strip's right edge needs) and
/// takes the first row, top down, with room at that place. When no row has room, the label before
/// it in the row whose last label started earliest is elided to end a gap before it; when that
/// would leave it narrower than the minimum, the new label is not shown. A label wider than the
/// strip is elided to the strip. Labels are taken from left to right. O(labels x rows).
std::vector<PlacedMarkerLabel> LayOutMarkerLabels(std::span<const MarkerLabel> labels,
                                                  const MarkerLabelSpace& space);

}  // namespace pidterm
