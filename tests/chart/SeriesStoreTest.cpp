// The chart store keeps points in X order and answers min/max over any index range exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "SeriesStore.h"

namespace pidterm {
namespace {

// Reads by index, so the list shows the store's own order; Ys pairs with it position by position.
std::vector<double> Xs(const SeriesStore& store) {
    std::vector<double> xs;
    for (std::size_t i = 0; i < store.Size(); ++i)
        xs.push_back(store.XAt(i));
    return xs;
}

std::vector<double> Ys(const SeriesStore& store) {
    std::vector<double> ys;
    for (std::size_t i = 0; i < store.Size(); ++i)
        ys.push_back(store.YAt(i));
    return ys;
}

// Since Y is the position in which a point was added, `ys` reads as the new order: {3, 4, 0, 1, 2}
// says that the fourth and fifth points added now come first.
struct OrderRow {
    const char* what;
    std::vector<double> added;  // X of each point; its Y is its position in this list
    std::vector<double> xs;     // X after adding, in store order
    std::vector<double> ys;     // Y after adding, in store order
};

// Only the Ys tell equal points apart. In {0, 1, 2, 1} the last point has Y = 3 and must land
// between Y = 1 and Y = 2; before its equal it would give the same Xs.
const OrderRow kOrders[] = {
    {"the next sample numbers", {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    {"a gap", {0, 1, 5, 6}, {0, 1, 5, 6}, {0, 1, 2, 3}},
    {"the same X twice lands after the first", {0, 1, 1, 2}, {0, 1, 1, 2}, {0, 1, 2, 3}},
    {"a smaller X goes before", {5, 6, 7, 0, 1}, {0, 1, 5, 6, 7}, {3, 4, 0, 1, 2}},
    {"into the middle, after its equals", {0, 1, 2, 1}, {0, 1, 1, 2}, {0, 1, 3, 2}},
    {"negative and fractional X", {-2, -1, 0.5, -3}, {-3, -2, -1, 0.5}, {3, 0, 1, 2}},
};

TEST(SeriesStore, KeepsPointsInAscendingXWithLaterEqualsAfterEarlier) {
    for (const OrderRow& row : kOrders) {
        SCOPED_TRACE(row.what);
        SeriesStore store;
        for (std::size_t i = 0; i < row.added.size(); ++i)
            store.Add(row.added[i], double(i));
        EXPECT_EQ(Xs(store), row.xs);
        EXPECT_EQ(Ys(store), row.ys);
    }
}

TEST(SeriesStore, FindsTheBoundsOfAnXAcrossGapsAndDuplicates) {
    SeriesStore store;
    for (double x : {0.0, 1.0, 2.0, 2.0, 10.0, 11.0})
        store.Add(x, 0);
    struct Row {
        double x;
        std::size_t lower, upper;
    };
    // `lower` is the first index whose X is not below x, `upper` the first whose X is above it, so
    // their difference counts the points at x: 4 - 2 = 2 for X = 2, and none for 3. Past the last
    // point both equal the size, 6.
    const Row rows[] = {{-1, 0, 0},  {0, 0, 1},  {0.5, 1, 1}, {2, 2, 4},    {3, 4, 4},
                        {9.9, 4, 4}, {10, 4, 5}, {11, 5, 6},  {11.5, 6, 6}, {100, 6, 6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(store.LowerBound(row.x), row.lower);
        EXPECT_EQ(store.UpperBound(row.x), row.upper);
    }
}

TEST(SeriesStore, ClearEmptiesAndTheNextPointStartsAfresh) {
    SeriesStore store;
    // More points than one chunk of 65536 holds, so Clear has several to drop.
    for (int i = 0; i < 100000; ++i)
        store.Add(i, i);
    store.Clear();
    EXPECT_TRUE(store.Empty());
    EXPECT_EQ(store.LowerBound(0), 0u);
    store.Add(0, -7);
    store.Add(1, 3);
    EXPECT_EQ(Xs(store), (std::vector<double>{0, 1}));
    EXPECT_EQ(store.YRange().min, -7);
    // A maximum left over from before the Clear would show as 99999 here.
    EXPECT_EQ(store.YRange().max, 3);
    EXPECT_EQ(store.RangeExtremes(0, 2).max, 3);
}

TEST(SeriesStore, RangeExtremesEqualABruteForceScanOnNoiseWithSpikes) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(60, 0.5);
    // Sizes on and around the summary's block and chunk boundaries.
    for (std::size_t size : {1u, 63u, 64u, 65u, 4096u, 65536u, 65537u, 200000u}) {
        SCOPED_TRACE(size);
        SeriesStore store;
        std::vector<double> ys;
        for (std::size_t i = 0; i < size; ++i) {
            double y = noise(random);
            // A spike of 1000 stands far outside noise with a deviation of 0.5, so a query that
            // misses a spike, or takes in one just past its edge, gives a plainly different
            // extreme.
            if (random() % 997 == 0) y += (random() % 2 ? 1000 : -1000);  // one-sample spikes
            ys.push_back(y);
            store.Add(double(i), y);
        }
        EXPECT_EQ(store.YRange().min, *std::min_element(ys.begin(), ys.end()));
        EXPECT_EQ(store.YRange().max, *std::max_element(ys.begin(), ys.end()));
        // Both bounds are inclusive, hence size - 1; the smallest size is 1, so this cannot wrap.
        std::uniform_int_distribution<std::size_t> index(0, size - 1);
        for (int q = 0; q < 300; ++q) {
            const std::size_t a = index(random);
            const std::size_t b = index(random);
            // The first query covers the whole store. The others order two random indices and add
            // 1 to the larger, because ranges are half open: a = b = 5 gives 5..6, one point. A
            // range is thus never empty, which the brute-force scan needs before its iterators are
            // dereferenced.
            const std::size_t begin = q == 0 ? 0 : std::min(a, b);
            const std::size_t end = q == 0 ? size : std::max(a, b) + 1;
            const auto brute = std::minmax_element(ys.begin() + begin, ys.begin() + end);
            const SeriesStore::Extremes extremes = store.RangeExtremes(begin, end);
            ASSERT_EQ(extremes.min, *brute.first) << begin << ".." << end;
            ASSERT_EQ(extremes.max, *brute.second) << begin << ".." << end;
        }
    }
}

// Loading a recording appends in batches: the result must be the store that point-by-point adds
// make, summary included, whatever the batches' sizes and where they start.
TEST(SeriesStore, AddConsecutiveEqualsAddingEachPoint) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(60, 5);
    struct Row {
        const char* what;
        double firstX;      // X of the points added one by one first (none when count is 0)
        std::size_t first;  // how many
        double batchX;      // X of the batches' first point
    };
    // The rows differ in where the batches start against the last X. Forty points from 0 end at
    // 39, so 40 continues them and 100 leaves a gap. Forty points from 10 end at 49, so batches
    // from 3 begin before them and then repeat the Xs from 10 to 49.
    const Row rows[] = {
        {"into an empty store", 0, 0, 0},
        {"right after the last point", 0, 40, 40},
        {"after a gap", 0, 40, 100},
        {"before the last point", 10, 40, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SeriesStore batched;
        SeriesStore single;
        for (std::size_t i = 0; i < row.first; ++i) {
            batched.Add(row.firstX + double(i), double(i));
            single.Add(row.firstX + double(i), double(i));
        }
        double x = row.batchX;
        // Batch sizes across the summary's blocks (32) and the chunks (65536).
        for (std::size_t size : {1u, 31u, 33u, 65536u, 7u, 70000u}) {
            std::vector<double> ys(size);
            for (double& y : ys)
                y = noise(random);
            // One X serves the whole batch: ys[i] belongs to x + i, which is what the single store
            // is given point by point.
            batched.AddConsecutive(x, ys);
            for (std::size_t i = 0; i < size; ++i)
                single.Add(x + double(i), ys[i]);
            // The next batch goes on where this one ended. In the empty store they begin at
            // indices 0, 1, 32, 65, 65601 and 65608, on and off the multiples of 32.
            x += double(size);
        }
        // Has to stop the test on a difference, since the queries below take their indices from
        // the size of `single` and use them on both stores.
        ASSERT_EQ(Xs(batched), Xs(single));
        ASSERT_EQ(Ys(batched), Ys(single));
        EXPECT_EQ(batched.YRange().min, single.YRange().min);
        EXPECT_EQ(batched.YRange().max, single.YRange().max);
        std::uniform_int_distribution<std::size_t> index(0, single.Size() - 1);
        for (int q = 0; q < 200; ++q) {
            const std::size_t a = index(random);
            const std::size_t b = index(random);
            const std::size_t begin = std::min(a, b);
            const std::size_t end = std::max(a, b) + 1;
            // Equal points do not prove equal summaries, so both stores answer the same random
            // ranges.
            ASSERT_EQ(batched.RangeExtremes(begin, end).min, single.RangeExtremes(begin, end).min);
            ASSERT_EQ(batched.RangeExtremes(begin, end).max, single.RangeExtremes(begin, end).max);
        }
    }
}

}  // namespace
}  // namespace pidterm
