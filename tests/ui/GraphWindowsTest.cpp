// The graph windows as the operator meets them: shown beside the panel by the check boxes,
// closed into hiding with their points kept, fed by Timer1.

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "ChartGestures.h"
#include "Form1Fixture.h"
#include "GraphChart.h"
#include "StoreGraph.h"

namespace pidterm::test {
namespace {

using GraphWindows = Form1Fixture;

// Runs the event loop until `done` or 5 s have passed.
template <typename Done>
bool RunUntil(Done done) {
    // Events are processed between the checks of `done`, so timers fire and queued replots run
    // while waiting; false means the time ran out first.
    return QTest::qWaitFor(done, 5000);
}

TEST_F(GraphWindows, AreCreatedHiddenWithTheirCaptionsAndSeries) {
    const auto form = MakeFormWithGraphs();
    EXPECT_FALSE(tForm->isVisible());
    EXPECT_FALSE(pidForm->isVisible());
    EXPECT_EQ(tForm->windowTitle(), "T_Form");
    EXPECT_EQ(pidForm->windowTitle(), "PID_Form");
    EXPECT_EQ(tForm->Label1->text(), "Temperature Graph");
    EXPECT_EQ(pidForm->StaticText1->text(),
              "Proportional, Integral, Derivative Constituents Graph");
    // The masked flags convert to false only when neither button's bit is set.
    EXPECT_FALSE(tForm->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(tForm->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(tForm->Chart1->geometry(), QRect(24, 80, 809, 433));
    EXPECT_EQ(pidForm->Chart1->geometry(), QRect(16, 80, 873, 449));

    EXPECT_FALSE(tForm->Chart1->legend->visible());
    ASSERT_TRUE(pidForm->Chart1->legend->visible());
    const struct {
        StoreGraph* series;
        const char* title;
        QColor colour;
    } rows[] = {{pidForm->Series1, "Proportional", QColor(255, 0, 0)},
                {pidForm->Series2, "Integral", QColor(0, 0, 255)},
                {pidForm->Series3, "Differential", QColor(0, 128, 0)},
                {tForm->Series1, "Series1", QColor(255, 0, 0)}};
    // The row order matters: the first three rows belong to the PID graph, and their index is also
    // the expected position in its legend. The temperature series comes last because its chart
    // shows no legend.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(rows[i].series->name(), rows[i].title);
        EXPECT_EQ(rows[i].series->pen().color(), rows[i].colour);
        EXPECT_EQ(rows[i].series->scatterStyle().shape(), QCPScatterStyle::ssNone);
        if (i < 3) {
            EXPECT_EQ(pidForm->Chart1->legend->itemWithPlottable(rows[i].series),
                      pidForm->Chart1->legend->item(i));
        }
    }
}

TEST_F(GraphWindows, AppearBesideThePanelWhereverItIsNow) {
    const auto form = MakeFormWithGraphs();
    form->Connect_Button->click();
    form->show();
    form->move(100, 100);
    form->T_CheckBox->setChecked(true);
    form->P_CheckBox->setChecked(true);
    EXPECT_TRUE(tForm->isVisible());
    // The offsets from the panel are 25 for the temperature graph and 50 for the other, in both
    // directions: 100 + 25 = 125 and 100 + 50 = 150.
    EXPECT_EQ(tForm->pos(), QPoint(125, 125));
    EXPECT_EQ(pidForm->pos(), QPoint(150, 150));

    form->move(300, 200);
    form->T_CheckBox->setChecked(false);
    EXPECT_FALSE(tForm->isVisible());
    EXPECT_EQ(pidForm->pos(), QPoint(150, 150));  // a shown window stays where it is
    // Showing it again takes the panel's present position: 300 + 25 = 325 and 200 + 25 = 225.
    form->T_CheckBox->setChecked(true);
    EXPECT_EQ(tForm->pos(), QPoint(325, 225));
}

TEST_F(GraphWindows, ClosingOneUnticksItsBoxAndKeepsItsPoints) {
    regulator.samples = {"21 8 1 2 3 "};
    const auto form = MakeFormWithGraphs();
    form->Connect_Button->click();
    form->P_CheckBox->setChecked(true);
    form->Timer1Timer();
    form->Timer1Timer();

    // Sent straight to the widget, the event does not hide it by itself as QWidget::close() would,
    // so both the hiding and the cleared box have to come from the form's own handling.
    QCloseEvent close;
    QCoreApplication::sendEvent(pidForm.get(), &close);
    EXPECT_FALSE(form->P_CheckBox->isChecked());
    EXPECT_FALSE(pidForm->isVisible());
    form->Timer1Timer();  // points still arrive while it is hidden

    form->P_CheckBox->setChecked(true);
    EXPECT_TRUE(pidForm->isVisible());
    // Two points came before the closing and one after it, at X 0, 1 and 2, which gives the range
    // checked below.
    EXPECT_EQ(pidForm->Series3->Store().Size(), 3u);
    EXPECT_EQ(pidForm->Chart1->xAxis->range(), QCPRange(0, 2));  // shown with all it holds
}

TEST_F(GraphWindows, AHiddenChartIsNotRedrawnUntilShown) {
    const auto form = MakeFormWithGraphs();
    form->Connect_Button->click();
    QCoreApplication::processEvents();  // the chart's own first drawing, queued when it was made
    int replots = 0;
    // Counting starts only after the queue was emptied, or the chart's first drawing would be
    // taken for a redraw caused by the ticks.
    QObject::connect(tForm->Chart1, &QCustomPlot::afterReplot, [&] { ++replots; });
    for (int i = 0; i < 5; ++i)
        form->Timer1Timer();
    // Gives any replot the ticks may have queued its chance to run; without this the count of 0
    // would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 0);
    form->T_CheckBox->setChecked(true);
    EXPECT_TRUE(RunUntil([&] { return replots > 0; }));
    // Five ticks put points at X 0 to 4, though none of them was drawn on arrival.
    EXPECT_EQ(tForm->Chart1->xAxis->range(), QCPRange(0, 4));
}

TEST_F(GraphWindows, AChartDrawnForAnotherPixelDensityIsRedrawnForItsScreen) {
    const auto form = MakeFormWithGraphs();
    form->Connect_Button->click();
    regulator.samples = {"20 0 0 0 0 ", "35 0 0 0 0 ", "25 0 0 0 0 "};
    form->T_CheckBox->setChecked(true);
    for (int i = 0; i < 3; ++i)
        form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    // Draws at once instead of queuing, so the reference picture below already holds all three
    // points.
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QImage native = chart.grab().toImage();

    // As if the window had just come from a screen of twice this density.
    chart.setBufferDevicePixelRatio(2 * chart.devicePixelRatioF());
    // Grabbing makes the chart paint itself, and that is when it must notice that its buffer has
    // the wrong density. Both the ratio and the picture are compared, as a corrected ratio alone
    // would not show that the content was drawn again.
    const QImage painted = chart.grab().toImage();
    EXPECT_EQ(chart.bufferDevicePixelRatio(), chart.devicePixelRatioF());
    EXPECT_TRUE(painted == native) << "the chart was not redrawn for its own screen";
}

TEST_F(GraphWindows, StartWhileSamplingKeepsTheTimersPeriod) {
    const auto form = MakeFormWithGraphs();
    form->Connect_Button->click();
    form->Start_Button->click();
    ASSERT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 200);
    // About 80 of the 200 ms remain after this wait. The limit of 150 below leaves room for an
    // imprecise timer and still tells a countdown that went on from one that began anew.
    QTest::qWait(120);
    form->Start_Button->click();
    EXPECT_LT(form->Timer1->remainingTime(), 150);  // a restart would be back at 200
    EXPECT_FALSE(form->Save_Button->isEnabled());
    form->Stop_Button->click();
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->Save_Button->isEnabled());
}

TEST_F(GraphWindows, TimerTicksPlotLiveUntilStopped) {
    regulator.samples = {"21 8 1 2 3 "};
    const auto form = MakeFormWithGraphs();
    form->Connect_Button->click();
    form->T_CheckBox->setChecked(true);
    form->Start_Button->click();
    // Two points are needed because index 1 is read at the end; stopping here rather than going on
    // keeps that access within the store.
    ASSERT_TRUE(RunUntil([&] { return tForm->Series1->Store().Size() >= 2; }));
    form->Stop_Button->click();
    const std::size_t plotted = tForm->Series1->Store().Size();
    // Longer than one period of 200 ms, so a timer still running would add a point.
    QTest::qWait(250);
    EXPECT_EQ(tForm->Series1->Store().Size(), plotted);
    EXPECT_EQ(tForm->Series1->Store().At(0).x, 0);
    // The sample's leading "21 8" is plotted as 21.5, and its fourth field, 2, goes to the
    // Integral series.
    EXPECT_EQ(tForm->Series1->Store().At(0).y, 21.5);
    EXPECT_EQ(pidForm->Series2->Store().At(1).y, 2);
}

TEST_F(GraphWindows, TheViewFollowsThePointsUntilTheOperatorZoomsAndAgainAfterADoubleClick) {
    const auto form = MakeFormWithGraphs();
    form->Connect_Button->click();
    form->T_CheckBox->setChecked(true);
    for (int i = 0; i < 10; ++i)
        form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    // Ten points at X 0 to 9.
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 9));

    const QPoint centre = chart.axisRect()->center();
    // An angle delta of 120 is one notch of an ordinary wheel, turned away from the operator,
    // which zooms in here.
    QWheelEvent wheel(centre, chart.mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &wheel);
    EXPECT_FALSE(chart.FollowsPoints());
    const QCPRange zoomed = chart.xAxis->range();
    EXPECT_LT(zoomed.size(), 9);
    // The eleventh point lands at X 10, outside the zoomed range, and must not move it.
    form->Timer1Timer();
    EXPECT_EQ(chart.xAxis->range(), zoomed);

    QTest::mouseDClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(chart.FollowsPoints());
    // The range includes the point that came in while the view was held.
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 10));
}

TEST_F(GraphWindows, ARightDragScrollsBothAxes) {
    const auto form = MakeFormWithGraphs();
    form->Connect_Button->click();
    regulator.samples = {"20 0 0 0 0 ", "30 0 0 0 0 "};
    form->T_CheckBox->setChecked(true);
    form->Timer1Timer();
    form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    // Copied before the drag, as the axes' own ranges change with it.
    const QCPRange x = chart.xAxis->range(), y = chart.yAxis->range();
    // The lower end is the first reading, 20, since the band starts higher, at 250 - 17 = 233; the
    // upper end is the band's top, 267.
    EXPECT_EQ(y, QCPRange(20, 250 + 17));  // the points and the set point band
    RightDrag(chart, QPoint(-40, 30));
    EXPECT_FALSE(chart.FollowsPoints());
    EXPECT_GT(chart.xAxis->range().lower, x.lower);  // dragged left: later X comes into view
    EXPECT_GT(chart.yAxis->range().lower, y.lower);  // dragged down: higher Y comes into view
    // An unchanged width shows that the drag scrolled and did not zoom.
    EXPECT_DOUBLE_EQ(chart.xAxis->range().size(), x.size());
}

}  // namespace
}  // namespace pidterm::test
