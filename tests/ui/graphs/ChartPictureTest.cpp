// The chart drawn from the store's column envelope looks like the chart drawn from every point.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>

#include "GraphChart.h"
#include "StoreGraph.h"

namespace pidterm {
namespace {

// Renders a chart and keeps only the plot inside the axes. The test gives a store-backed graph and
// a plain one the same points and ranges, then compares the two crops pixel by pixel. The replot
// comes first because it lays out the axis rectangle used for the crop.
QImage PlotArea(GraphChart& chart) {
    chart.replot();
    const QImage whole = chart.toPixmap(chart.width(), chart.height(), 1.0).toImage();
    return whole.copy(chart.axisRect()->rect());
}

TEST(ChartPicture, TheEnvelopeOfOneHundredThousandNoisyPointsWithSpikesDrawsAsEveryPointDoes) {
    GraphChart fromStore;
    GraphChart fromEveryPoint;
    for (GraphChart* chart : {&fromStore, &fromEveryPoint})
        chart->resize(809, 433);
    StoreGraph* stored = fromStore.AddSeries(QStringLiteral("T"), Qt::red);
    auto* plain = new QCPGraph(fromEveryPoint.xAxis, fromEveryPoint.yAxis);
    plain->setPen(QPen(Qt::red));

    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 0.3);
    QVector<double> xs, ys;
    for (int i = 0; i < 100000; ++i) {
        double y = 60 - 38 * std::exp(-i / 8000.0) + noise(random);
        // About 50 of the 100000 samples get a spike; a curve thinned by skipping points would
        // lose most of them.
        if (random() % 2000 == 0) y += random() % 2 ? 15 : -15;  // one-sample spikes
        xs.push_back(i);
        ys.push_back(y);
        stored->AddPoint(i, y);
    }
    plain->setData(xs, ys, true);
    fromStore.FollowPoints();
    // Both charts need identical ranges, or the same points would land on different pixels.
    fromEveryPoint.xAxis->setRange(fromStore.xAxis->range());
    fromEveryPoint.yAxis->setRange(fromStore.yAxis->range());

    // Whole, and zoomed in to where a few hundred points share a column.
    for (const QCPRange& x : {QCPRange(0, 99999), QCPRange(20000.5, 61000.25)}) {
        SCOPED_TRACE(x.lower);
        fromStore.xAxis->setRange(x);
        fromEveryPoint.xAxis->setRange(x);
        const QImage a = PlotArea(fromStore);
        const QImage b = PlotArea(fromEveryPoint);
        // Fatal on mismatch, since the loops read b at a's coordinates.
        ASSERT_EQ(a.size(), b.size());
        long differing = 0;
        for (int row = 0; row < a.height(); ++row) {
            for (int column = 0; column < a.width(); ++column) {
                differing += a.pixel(column, row) != b.pixel(column, row);
            }
        }
        const double area = double(a.width()) * a.height();
        // Tolerates small drawing differences: a 700 by 350 plot may differ in fewer than 2450
        // pixels.
        EXPECT_LT(differing / area, 0.01) << differing << " of " << area << " pixels differ";
    }
}

}  // namespace
}  // namespace pidterm
