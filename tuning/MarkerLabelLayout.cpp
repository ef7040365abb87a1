#include "MarkerLabelLayout.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace pidterm {

namespace {

// Where the label would go with a row to itself: at its marker, within the strip.
PlacedMarkerLabel Wanted(const MarkerLabel& label, const MarkerLabelSpace& space) {
    PlacedMarkerLabel placed;
    placed.width = std::min(label.width, space.right - space.left);
    placed.elided = placed.width < label.width;
    placed.left = std::clamp(label.x, space.left, space.right - placed.width);
    return placed;
}

// Places `label` (its left and width set) into a row; `lastInRow` holds each row's rightmost
// label so far. Returns false when it has to stay hidden.
bool TakeRow(PlacedMarkerLabel& label, std::vector<PlacedMarkerLabel*>& lastInRow,
             const MarkerLabelSpace& space) {
    for (std::size_t row = 0; row < lastInRow.size(); ++row) {
        const PlacedMarkerLabel* last = lastInRow[row];
        if (last == nullptr || last->left + last->width + space.gap <= label.left) {
            label.row = static_cast<int>(row);
            lastInRow[row] = &label;
            return true;
        }
    }
    // Every row is taken here: cut short the label that has had the most room.
    const auto earliest = std::min_element(
        lastInRow.begin(), lastInRow.end(),
        [](const PlacedMarkerLabel* p, const PlacedMarkerLabel* q) { return p->left < q->left; });
    PlacedMarkerLabel& before = **earliest;
    const double room = label.left - space.gap - before.left;
    if (room < space.minWidth) return false;
    before.width = room;
    before.elided = true;
    label.row = before.row;
    *earliest = &label;
    return true;
}

}  // namespace

std::vector<PlacedMarkerLabel> LayOutMarkerLabels(std::span<const MarkerLabel> labels,
                                                  const MarkerLabelSpace& space) {
    std::vector<PlacedMarkerLabel> placed(labels.size());
    if (space.rows <= 0 || space.right - space.left < space.minWidth) return placed;
    for (std::size_t i = 0; i < labels.size(); ++i)
        placed[i] = Wanted(labels[i], space);
    std::vector<std::size_t> order(labels.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t i, std::size_t j) { return placed[i].left < placed[j].left; });
    std::vector<PlacedMarkerLabel*> lastInRow(static_cast<std::size_t>(space.rows), nullptr);
    for (const std::size_t i : order) {
        PlacedMarkerLabel& label = placed[i];
        label.shown = TakeRow(label, lastInRow, space);
        if (!label.shown) label = PlacedMarkerLabel{};
    }
    return placed;
}

}  // namespace pidterm
