// The envelope a redraw takes from the store: per pixel column the first, last, least and greatest
// point, exactly as a brute-force pass over every point finds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "LineEnvelope.h"

namespace pidterm {
namespace {

using Point = SeriesStore::Point;

// What one pixel column has to show. The points must arrive in X order, or first and last would
// not be the leftmost and rightmost; the numbers mean something only once `any` is true.
struct Column {
    bool any = false;
    Point first, last;
    double min = 0, max = 0;

    void Take(Point p) {
        // The first point sets min and max, so their initial 0 never counts: Ys from 38 to 41 keep
        // 38 as the minimum.
        if (!any) first = p, min = p.y, max = p.y;
        any = true;
        last = p;
        min = std::min(min, p.y);
        max = std::max(max, p.y);
    }
};

// Which column X falls in, as LineEnvelope divides [xBegin, xEnd].
int ColumnOf(double x, double xBegin, double xEnd, int columns) {
    const double width = (xEnd - xBegin) / columns;
    int c = 0;
    // A point on an inner edge belongs to the column on its right, and c stops at columns - 1, so
    // xEnd itself stays in the last one. For 0 to 6400 in 100 columns the width is 64: X = 63
    // gives 0, 64 gives 1 and 6400 gives 99.
    while (c + 1 < columns && x >= xBegin + (c + 1) * width)
        ++c;
    return c;
}

// Bins points in one plain pass. The test applies it both to all points and to the envelope, so
// the two are divided alike, and the neighbours the envelope carries from outside the range are
// dropped before comparing.
std::vector<Column> Columns(const std::vector<Point>& points, double xBegin, double xEnd,
                            int columns) {
    std::vector<Column> result(columns);
    for (const Point& p : points) {
        if (p.x < xBegin || p.x > xEnd) continue;
        result[ColumnOf(p.x, xBegin, xEnd, columns)].Take(p);
    }
    return result;
}

struct EnvelopeRow {
    const char* what;
    std::size_t points;
    double xBegin, xEnd;
    int columns;
};

// Points lie at X = 0, 1, 2 and so on, so range and columns set the density: about 124 a column in
// the first row, 33 when zoomed and 3 in the fourth. In the third row a column spans 200, so the
// points from 90000 to 99999 fill the first 50 columns and the other 250 must stay empty.
const EnvelopeRow kEnvelopes[] = {
    {"everything, dense", 100000, 0, 99999, 809},
    {"zoomed into the middle", 100000, 31234.5, 52345.25, 640},
    {"a range past the last point", 100000, 90000, 150000, 300},
    {"a few points per column", 3000, 0, 2999, 1000},
    {"exactly 64 per column", 64 * 100, 0, 6400, 100},
};

TEST(LineEnvelope, GivesEachColumnsFirstLastMinimumAndMaximumExactly) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 1);
    for (const EnvelopeRow& row : kEnvelopes) {
        SCOPED_TRACE(row.what);
        SeriesStore store;
        std::vector<Point> all;
        for (std::size_t i = 0; i < row.points; ++i) {
            double y = 40 + 10 * std::sin(double(i) / 5000) + noise(random);
            if (random() % 1500 == 0) y += random() % 2 ? 500 : -500;  // one-sample spikes
            store.Add(double(i), y);
            all.push_back({double(i), y});
        }
        std::vector<Point> envelope;
        LineEnvelope(store, row.xBegin, row.xEnd, row.columns, envelope);

        // Checked first because Columns takes first and last from the order of the points. Equal X
        // would pass.
        ASSERT_TRUE(std::is_sorted(envelope.begin(), envelope.end(),
                                   [](Point a, Point b) { return a.x < b.x; }));
        const std::vector<Column> expected = Columns(all, row.xBegin, row.xEnd, row.columns);
        const std::vector<Column> got = Columns(envelope, row.xBegin, row.xEnd, row.columns);
        for (int c = 0; c < row.columns; ++c) {
            SCOPED_TRACE(c);
            // A column without points must be empty in both. The others are compared with exact
            // equality, as the envelope has to hand on stored values unchanged.
            ASSERT_EQ(got[c].any, expected[c].any);
            if (!expected[c].any) continue;
            ASSERT_EQ(got[c].first.x, expected[c].first.x);
            ASSERT_EQ(got[c].first.y, expected[c].first.y);
            ASSERT_EQ(got[c].last.x, expected[c].last.x);
            ASSERT_EQ(got[c].last.y, expected[c].last.y);
            ASSERT_EQ(got[c].min, expected[c].min);
            ASSERT_EQ(got[c].max, expected[c].max);
        }
        // The line runs on to the edges through the nearest point outside on each side.
        const std::size_t before = store.LowerBound(row.xBegin);
        const std::size_t after = store.UpperBound(row.xEnd);
        // `before` counts the points left of xBegin, so before - 1 is the nearest of them: for
        // 31234.5 it is 31235, and the neighbour lies at X = 31234. `after` is the first index
        // beyond xEnd. At either end of the store there is no neighbour to expect.
        if (before > 0) {
            EXPECT_EQ(envelope.front().x, store.XAt(before - 1));
        }
        if (after < store.Size()) {
            EXPECT_EQ(envelope.back().x, store.XAt(after));
        }
    }
}

TEST(LineEnvelope, ACacheKeptAcrossSweepsGivesWhatAFreshSweepGives) {
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 1);
    SeriesStore store;
    EnvelopeCache cache;
    // Both are reused in every step, so a sweep has to replace what they hold.
    std::vector<Point> cached, fresh;
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            double y = noise(random);
            if (random() % 500 == 0) y *= 40;
            // Continues one past the last X, or at 0 in an empty store, so these points are
            // appended after a Clear too.
            store.Add(store.Empty() ? 0 : store.XAt(store.Size() - 1) + 1, y);
        }
    };
    add(20000);
    // The view follows the points one sample at a time, then jumps, zooms, and the store is
    // cleared and refilled: every sweep must match one made without the cache.
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // The comma puts both calls under the if. The refill starts again at X = 0 with new Ys, so
        // what the cache kept for the same X is stale.
        if (step == 150) store.Clear(), add(30000);
        // This shifts the index of each earlier point by one and moves xBegin from 0 to -5.
        if (step == 300) store.Add(-5, 1000);  // a point before the others
        add(step % 7 == 0 ? 40 : 1);
        double xBegin = store.XAt(0), xEnd = store.XAt(store.Size() - 1);
        if (step % 50 == 49) xBegin += 777.5, xEnd -= 1234;  // zoomed for one sweep
        LineEnvelope(store, xBegin, xEnd, 300, cached, &cache);
        LineEnvelope(store, xBegin, xEnd, 300, fresh);
        ASSERT_EQ(cached.size(), fresh.size());
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            ASSERT_EQ(cached[i].x, fresh[i].x) << i;
            ASSERT_EQ(cached[i].y, fresh[i].y) << i;
        }
    }
}

TEST(LineEnvelope, GivesThePointsThemselvesWhereFewAreVisible) {
    SeriesStore store;
    for (int i = 0; i < 50; ++i)
        store.Add(i, i * i);
    std::vector<Point> envelope;
    LineEnvelope(store, 10, 20, 800, envelope);
    ASSERT_EQ(envelope.size(), 13u);  // 10..20 and one neighbour on each side
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        EXPECT_EQ(envelope[i].x, 9.0 + double(i));
        EXPECT_EQ(envelope[i].y, envelope[i].x * envelope[i].x);
    }
}

TEST(LineEnvelope, GivesNothingForAnEmptyStoreOrNoColumns) {
    SeriesStore empty;
    SeriesStore one;
    one.Add(0, 1);
    // The leftover point shows that an empty result was cleared, not just left alone.
    std::vector<Point> envelope{{1, 1}};
    LineEnvelope(empty, 0, 10, 100, envelope);
    EXPECT_TRUE(envelope.empty());
    LineEnvelope(one, 0, 10, 0, envelope);
    EXPECT_TRUE(envelope.empty());
    // A range of zero width still gives the point that lies on it.
    LineEnvelope(one, 0, 0, 100, envelope);
    EXPECT_EQ(envelope.size(), 1u);
}

}  // namespace
}  // namespace pidterm
