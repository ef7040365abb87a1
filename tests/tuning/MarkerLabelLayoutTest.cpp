// Marker labels placed so that none overlaps another: rows, the strip's edges and eliding, each
// at the pixel where the layout changes.

#include <gtest/gtest.h>

#include <vector>

#include "MarkerLabelLayout.h"

namespace pidterm {
namespace {

// A strip from 0 to 1000 pixels, two rows, 4 pixels between labels, nothing under 24 pixels.
const MarkerLabelSpace kSpace{0, 1000, 2, 4, 24};

// What one label should become. A label that is not shown has row -1, and its left and width are
// not compared.
struct Expected {
    double left;
    double width;
    int row;
    bool shown;
    bool elided;
};

// The expected places stand in the order the labels are given, not from left to right.
struct Row {
    const char* what;
    std::vector<MarkerLabel> labels;
    std::vector<Expected> expected;
};

// Labels are {left, width}. With lefts 100, 110 and 130, all 50 wide, the first two take both
// rows, so the first is cut to end 4 pixels before the third: 130 - 4 - 100 = 26. A third label at
// 128 leaves exactly the minimum of 24. At 127 only 23 would remain, so the first keeps its full
// width and the third is dropped. At the right edge, 980 + 50 passes 1000, so the label moves to
// 950.
const Row kRows[] = {
    {"apart by the gap: one row",
     {{100, 50}, {154, 50}},
     {{100, 50, 0, true, false}, {154, 50, 0, true, false}}},
    {"a pixel closer: the second row",
     {{100, 50}, {153, 50}},
     {{100, 50, 0, true, false}, {153, 50, 1, true, false}}},
    {"rows run out: the earliest is elided",
     {{100, 50}, {110, 50}, {130, 50}},
     {{100, 26, 0, true, true}, {110, 50, 1, true, false}, {130, 50, 0, true, false}}},
    {"eliding to exactly the minimum",
     {{100, 50}, {110, 50}, {128, 50}},
     {{100, 24, 0, true, true}, {110, 50, 1, true, false}, {128, 50, 0, true, false}}},
    {"a pixel less than the minimum: not shown",
     {{100, 50}, {110, 50}, {127, 50}},
     {{100, 50, 0, true, false}, {110, 50, 1, true, false}, {0, 0, -1, false, false}}},
    {"at the right edge: moved left", {{980, 50}}, {{950, 50, 0, true, false}}},
    {"moved left into another label's room",
     {{900, 60}, {990, 50}},
     {{900, 60, 0, true, false}, {950, 50, 1, true, false}}},
    {"left of the strip: at its edge", {{-30, 50}}, {{0, 50, 0, true, false}}},
    {"wider than the strip", {{10, 1500}}, {{0, 1000, 0, true, true}}},
    {"given out of order: placed from left to right",
     {{154, 50}, {100, 50}},
     {{154, 50, 0, true, false}, {100, 50, 0, true, false}}},
};

// The row's text and the label's index are traced, so a failure names its case.
TEST(MarkerLabelLayout, PlacesLabelsWithoutOverlap) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const std::vector<PlacedMarkerLabel> placed = LayOutMarkerLabels(row.labels, kSpace);
        ASSERT_EQ(placed.size(), row.expected.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(placed[i].shown, row.expected[i].shown);
            EXPECT_EQ(placed[i].row, row.expected[i].row);
            EXPECT_EQ(placed[i].elided, row.expected[i].elided);
            if (!placed[i].shown) continue;
            EXPECT_DOUBLE_EQ(placed[i].left, row.expected[i].left);
            EXPECT_DOUBLE_EQ(placed[i].width, row.expected[i].width);
        }
    }
}

// Checks rules instead of exact places. The lefts wrap round at 1000, so they arrive out of order,
// and the widths run from 40 to 160, far more than two rows can hold.
TEST(MarkerLabelLayout, NeverOverlapsWithManyLabels) {
    std::vector<MarkerLabel> labels;
    for (int i = 0; i < 200; ++i)
        labels.push_back({(i * 37) % 1000 * 1.0, 40.0 + i % 5 * 30});
    const std::vector<PlacedMarkerLabel> placed = LayOutMarkerLabels(labels, kSpace);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (!placed[i].shown) continue;
        EXPECT_GE(placed[i].left, kSpace.left);
        EXPECT_LE(placed[i].left + placed[i].width, kSpace.right);
        // A label narrower than the minimum may keep its own width; elsewhere eliding must stop at
        // the minimum.
        EXPECT_GE(placed[i].width, std::min(kSpace.minWidth, labels[i].width));
        for (std::size_t j = 0; j < placed.size(); ++j) {
            // Only shown labels in the same row can collide.
            if (j == i || !placed[j].shown || placed[j].row != placed[i].row) continue;
            // Either label may be the left one, since the indexes follow the given order, and the
            // gap must fit between them.
            const bool apart = placed[i].left + placed[i].width + kSpace.gap <= placed[j].left ||
                               placed[j].left + placed[j].width + kSpace.gap <= placed[i].left;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}

// Even with no row to use, the label still gets an entry in the result, marked as not shown.
TEST(MarkerLabelLayout, ShowsNothingWithoutRows) {
    MarkerLabelSpace space = kSpace;
    space.rows = 0;
    const std::vector<MarkerLabel> labels = {{100, 50}};
    EXPECT_FALSE(LayOutMarkerLabels(labels, space)[0].shown);
}

}  // namespace
}  // namespace pidterm
