// The readout's look-ups in the chart store: the point nearest a pointer's X, and a series'
// value at a sample number.

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

#include "NearestPoint.h"

namespace pidterm {
namespace {

// Points at X = 0, 1, 2, 3 (the sampling run) and then 10, 10, 12 (a gap and a repeated X);
// each Y is the point's position.
class Store : public testing::Test {
protected:
    Store() {
        double y = 0;
        for (double x : {0.0, 1.0, 2.0, 3.0, 10.0, 10.0, 12.0})
            store.Add(x, y++);
    }
    SeriesStore store;
};

struct NearestRow {
    double x;
    std::size_t index;
};

const NearestRow kNearest[] = {
    {-100, 0}, {0, 0},   {0.49, 0},  {0.5, 0},   // a tie goes to the earlier point
    {0.51, 1}, {2.9, 3}, {6.5, 3},   {6.51, 4},  // the first of the two points at 10
    {10, 4},   {11, 4},  {11.01, 6}, {12, 6},   {1e9, 6},
};

TEST_F(Store, NearestPointTakesTheClosestXAndTheEarlierOnATie) {
    for (const NearestRow& row : kNearest) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(NearestPoint(store, row.x), row.index);
    }
}

TEST_F(Store, YAtXIsTheFirstPointWithExactlyThatX) {
    EXPECT_EQ(YAtX(store, 2), 2);
    EXPECT_EQ(YAtX(store, 10), 4);
    EXPECT_EQ(YAtX(store, 2.5), std::nullopt);
    EXPECT_EQ(YAtX(store, 13), std::nullopt);
    EXPECT_EQ(YAtX(store, -1), std::nullopt);
}

TEST(EmptyStore, HasNoNearestPointAndNoValue) {
    const SeriesStore empty;
    EXPECT_EQ(NearestPoint(empty, 0), std::nullopt);
    EXPECT_EQ(YAtX(empty, 0), std::nullopt);
}

}  // namespace
}  // namespace pidterm
