// A snapshot keeps exactly the points its store held when it was taken, whatever the store does
// afterwards.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SeriesStore.h"

namespace pidterm {
namespace {

using PointList = std::vector<std::pair<double, double>>;

PointList Points(const SeriesSnapshot& snapshot) {
    PointList points;
    for (SeriesSnapshot::Cursor cursor(snapshot); !cursor.AtEnd(); cursor.Next())
        points.push_back({cursor.X(), cursor.Y()});
    return points;
}

PointList Points(const SeriesStore& store) {
    PointList points;
    for (std::size_t i = 0; i < store.Size(); ++i)
        points.push_back({store.XAt(i), store.YAt(i)});
    return points;
}

// 70000 points run into a second chunk, which appends go on filling.
constexpr int kPoints = 70000;

TEST(SeriesSnapshot, HoldsTheStoresPointsInOrderAcrossRunsAndChunks) {
    SeriesStore store;
    for (int i = 0; i < kPoints; ++i)
        store.Add(i < 100 ? i : i + 1000.5, -i * 0.25);
    store.Add(50, 7);  // before the last point: the store is rebuilt
    const SeriesSnapshot snapshot = store.Snapshot();
    ASSERT_EQ(snapshot.Size(), store.Size());
    EXPECT_EQ(Points(snapshot), Points(store));
    for (std::size_t i : {std::size_t{0}, std::size_t{51}, std::size_t{101}, store.Size() - 1}) {
        EXPECT_EQ(snapshot.XAt(i), store.XAt(i));
        EXPECT_EQ(snapshot.YAt(i), store.YAt(i));
    }
}

TEST(SeriesSnapshot, KeepsItsPointsWhileTheStoreAppendsClearsAndRefills) {
    SeriesStore store;
    for (int i = 0; i < kPoints; ++i)
        store.Add(i, i * 0.5);
    const SeriesSnapshot snapshot = store.Snapshot();
    const PointList taken = Points(store);

    for (int i = kPoints; i < kPoints + 1000; ++i)
        store.Add(i, -1);  // into the chunk the snapshot shares
    EXPECT_EQ(Points(snapshot), taken);
    store.Clear();
    for (int i = 0; i < kPoints; ++i)
        store.Add(i, -2);
    EXPECT_EQ(Points(snapshot), taken);
}

// A store's first chunk starts small and is copied into a larger one as it fills: a snapshot
// taken before the copy keeps the smaller one and the points in it.
TEST(SeriesSnapshot, KeepsItsPointsWhileTheStoresFirstChunkGrows) {
    for (int taken : {1, 511, 512, 513, 4096, 65535}) {
        SCOPED_TRACE(taken);
        SeriesStore store;
        for (int i = 0; i < taken; ++i)
            store.Add(i, i * 0.5);
        const SeriesSnapshot snapshot = store.Snapshot();
        const PointList before = Points(store);
        for (int i = taken; i < kPoints; ++i)
            store.Add(i, -1);
        EXPECT_EQ(Points(snapshot), before);
        ASSERT_EQ(store.Size(), static_cast<std::size_t>(kPoints));
        EXPECT_EQ(store.YAt(static_cast<std::size_t>(taken) - 1), (taken - 1) * 0.5);
        EXPECT_EQ(store.YAt(kPoints - 1), -1);
    }
}

TEST(SeriesSnapshot, OfAnEmptyStoreHasNoPoints) {
    SeriesStore store;
    const SeriesSnapshot snapshot = store.Snapshot();
    EXPECT_TRUE(snapshot.Empty());
    EXPECT_TRUE(SeriesSnapshot::Cursor(snapshot).AtEnd());
    EXPECT_TRUE(SeriesSnapshot::Cursor(SeriesSnapshot()).AtEnd());
}

}  // namespace
}  // namespace pidterm
