// The graph windows as the operator meets them: shown beside the panel by the check boxes,
// closed into hiding with their points kept, fed by Timer1.

#include <QCheckBox>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "ChartGestures.h"
#include "FakeRunRecorder.h"
#include "Form1Fixture.h"
#include "GraphChart.h"
#include "GraphWindow.h"
#include "StoreGraph.h"

namespace pidterm::test {
namespace {

using GraphWindows = Form1Fixture;

// Runs the event loop until `done` or 5 s have passed.
template <typename Done>
bool RunUntil(Done done) {
    return QTest::qWaitFor(done, 5000);
}

TEST_F(GraphWindows, AreCreatedHiddenWithTheirCaptionsAndSeries) {
    const auto form = MakeForm();
    EXPECT_FALSE(tForm->isVisible());
    EXPECT_FALSE(pidForm->isVisible());
    EXPECT_EQ(tForm->windowTitle(), "T_Form");
    EXPECT_EQ(pidForm->windowTitle(), "PID_Form");
    EXPECT_EQ(tForm->Label1->text(), "Temperature Graph");
    EXPECT_EQ(pidForm->StaticText1->text(),
              "Proportional, Integral, Derivative Constituents Graph");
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

// Each window owned by the panel yet a window of its own, framed at its designed outer size and
// first placed where it was drawn (a showing moves it beside the panel), with its heading and
// chart where they were drawn, whatever size the operator gives the window.
TEST_F(GraphWindows, HaveTheirDesignedFramesPlacesAndHeadingsAndKeepThemWhenResized) {
    const auto form = MakeForm();
    const struct {
        const char* name;
        GraphWindow* window;
        QPoint position;
        QSize outerSize;
        QLabel* heading;
        QRect headingPlace;
        QWidget* chart;
        QRect chartPlace;
    } rows[] = {
        {"T_Form",
         tForm,
         {326, 276},
         {867, 598},
         tForm->Label1,
         {64, 16, 665, 41},
         tForm->Chart1,
         {24, 80, 809, 433}},
        {"PID_Form",
         pidForm,
         {297, 317},
         {905, 605},
         pidForm->StaticText1,
         {64, 16, 673, 49},
         pidForm->Chart1,
         {16, 80, 873, 449}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.window->parentWidget(), form.get());
        EXPECT_TRUE(row.window->isWindow());
        EXPECT_EQ(row.window->pos(), row.position);
        EXPECT_EQ(row.window->font().pixelSize(), 11);
        EXPECT_EQ(row.heading->font().families().value(0), "MS Sans Serif");
        EXPECT_EQ(row.heading->font().pixelSize(), 24);
        EXPECT_TRUE(row.heading->font().bold());
        EXPECT_EQ(row.heading->alignment(), Qt::AlignHCenter | Qt::AlignTop);

        form->show();
        row.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row.window));
        // The platform learns the owner: Windows then gives the window no task-bar button.
        EXPECT_EQ(row.window->windowHandle()->transientParent(), form->windowHandle());
        EXPECT_EQ(row.window->frameGeometry().size(), row.outerSize);
        for (const QSize size : {QSize(1200, 900), QSize(300, 200)}) {
            row.window->resize(size);
            EXPECT_EQ(row.heading->geometry(), row.headingPlace);
            EXPECT_EQ(row.chart->geometry(), row.chartPlace);
        }
    }
}

// A panel moved near the screen's corner would put a graph window partly off the screen; it is
// moved just enough to lie whole on it (the offscreen screen is 1920 x 1200).
TEST_F(GraphWindows, AWindowThatWouldRunOffTheScreenIsMovedJustOntoIt) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->show();
    form->move(1500, 900);
    form->T_CheckBox->setChecked(true);
    EXPECT_EQ(tForm->pos(), QPoint(1920 - 867, 1200 - 598));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tForm));
    EXPECT_EQ(tForm->frameGeometry(), QRect(1920 - 867, 1200 - 598, 867, 598));
}

TEST_F(GraphWindows, AppearBesideThePanelWhereverItIsNow) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->show();
    form->move(100, 100);
    form->T_CheckBox->setChecked(true);
    form->P_CheckBox->setChecked(true);
    EXPECT_TRUE(tForm->isVisible());
    EXPECT_EQ(tForm->pos(), QPoint(125, 125));
    EXPECT_EQ(pidForm->pos(), QPoint(150, 150));

    form->move(300, 200);
    form->T_CheckBox->setChecked(false);
    EXPECT_FALSE(tForm->isVisible());
    EXPECT_EQ(pidForm->pos(), QPoint(150, 150));  // a shown window stays where it is
    form->T_CheckBox->setChecked(true);
    EXPECT_EQ(tForm->pos(), QPoint(325, 225));
}

// Through the platform window, as a window manager's close box closes it.
TEST_F(GraphWindows, ClosingEitherWithItsCloseBoxUnticksItsBoxAndKeepsItsPoints) {
    regulator.samples = {"21 8 1 2 3 "};
    const auto form = MakeForm();
    form->Connect_Button->click();
    const struct {
        const char* name;
        GraphWindow* window;
        QCheckBox* box;
        StoreGraph* series;
        GraphChart* chart;
    } rows[] = {{"T_Form", tForm, form->T_CheckBox, tForm->Series1, tForm->Chart1},
                {"PID_Form", pidForm, form->P_CheckBox, pidForm->Series3, pidForm->Chart1}};
    for (const auto& row : rows)
        row.box->setChecked(true);
    form->Timer1Timer();
    form->Timer1Timer();

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QCloseEvent close;
        QCoreApplication::sendEvent(row.window->windowHandle(), &close);
        EXPECT_FALSE(row.box->isChecked());
        EXPECT_FALSE(row.window->isVisible());
    }
    form->Timer1Timer();  // points still arrive while they are hidden

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.box->setChecked(true);
        EXPECT_TRUE(row.window->isVisible());
        EXPECT_EQ(row.series->Store().Size(), 3u);
        EXPECT_EQ(row.chart->xAxis->range(), QCPRange(0, 2));  // shown with all it holds
    }
}

TEST_F(GraphWindows, AHiddenChartIsNotRedrawnUntilShown) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    QCoreApplication::processEvents();  // the chart's own first drawing, queued when it was made
    int replots = 0;
    QObject::connect(tForm->Chart1, &QCustomPlot::afterReplot, [&] { ++replots; });
    for (int i = 0; i < 5; ++i)
        form->Timer1Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 0);
    form->T_CheckBox->setChecked(true);
    EXPECT_TRUE(RunUntil([&] { return replots > 0; }));
    EXPECT_EQ(tForm->Chart1->xAxis->range(), QCPRange(0, 4));
}

TEST_F(GraphWindows, AChartDrawnForAnotherPixelDensityIsRedrawnForItsScreen) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    regulator.samples = {"20 0 0 0 0 ", "35 0 0 0 0 ", "25 0 0 0 0 "};
    form->T_CheckBox->setChecked(true);
    for (int i = 0; i < 3; ++i)
        form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QImage native = chart.grab().toImage();

    // As if the window had just come from a screen of twice this density.
    chart.setBufferDevicePixelRatio(2 * chart.devicePixelRatioF());
    const QImage painted = chart.grab().toImage();
    EXPECT_EQ(chart.bufferDevicePixelRatio(), chart.devicePixelRatioF());
    EXPECT_TRUE(painted == native) << "the chart was not redrawn for its own screen";
}

TEST_F(GraphWindows, StartWhileSamplingKeepsTheTimersPeriod) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->Start_Button->click();
    ASSERT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 200);
    // However slow the machine, ticks only run in the event loop: once less than half the
    // period is left, nothing can start a new one before the second START.
    ASSERT_TRUE(RunUntil([&] { return form->Timer1->remainingTime() <= 100; }));
    form->Start_Button->click();
    EXPECT_LE(form->Timer1->remainingTime(), 100);  // a restart would be back at 200
    EXPECT_FALSE(form->Save_Button->isEnabled());
    form->Stop_Button->click();
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->Save_Button->isEnabled());
}

/// Notes each box with whether Timer1 was running as it showed.
class TimerWatchingMessages final : public MessageService {
public:
    const QTimer* timer = nullptr;
    std::vector<std::string> shown;

    void ShowMessage(const std::string& text, const std::string& caption) override {
        shown.push_back(text + "/" + caption + (timer->isActive() ? " (Timer1 runs)" : ""));
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        ShowMessage(text, caption);
    }
};

// The box waits for the operator; no tick may come meanwhile.
TEST_F(GraphWindows, Timer1IsStoppedWhenTheLostLinkBoxShows) {
    TimerWatchingMessages watching;
    messageService = &watching;
    regulator.samples = {"21 8 1 2 3 ", "21 8 "};
    const auto form = MakeForm();
    watching.timer = form->Timer1;
    form->Connect_Button->click();
    form->Start_Button->click();
    form->Timer1Timer();
    ASSERT_TRUE(form->Timer1->isActive());
    try {
        form->Timer1Timer();
        ADD_FAILURE() << "the broken answer did not end the process";
    } catch (const ProcessExited& exited) {
        EXPECT_EQ(exited.code, 1);
    }
    EXPECT_EQ(watching.shown,
              std::vector<std::string>{"The communication is lost!/Commincation Error!"});
}

TEST_F(GraphWindows, TimerTicksPlotLiveUntilStopped) {
    regulator.samples = {"21 8 1 2 3 "};
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->T_CheckBox->setChecked(true);
    form->Start_Button->click();
    ASSERT_TRUE(RunUntil([&] { return tForm->Series1->Store().Size() >= 2; }));
    form->Stop_Button->click();
    const std::size_t plotted = tForm->Series1->Store().Size();
    QTest::qWait(250);
    EXPECT_EQ(tForm->Series1->Store().Size(), plotted);
    EXPECT_EQ(tForm->Series1->Store().At(0).x, 0);
    EXPECT_EQ(tForm->Series1->Store().At(0).y, 21.5);
    EXPECT_EQ(pidForm->Series2->Store().At(1).y, 2);
}

// The notice shows on Form1 as well: with both graph windows hidden (as here) it is the only one
// the operator sees.
TEST_F(GraphWindows, ThePanelsRecorderTakesTheRunAndItsNoticeShowsOnForm1AndBothGraphs) {
    FakeRunRecorder runs(log);
    recorder = &runs;
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->Start_Button->click();
    form->Stop_Button->click();  // the timer's own ticks stop; the two below stand for them
    form->Timer1Timer();
    form->Clear_Button->click();
    runs.notice = "Recording stopped: No space left on device";
    form->Timer1Timer();
    std::vector<std::string> recorded;
    for (const std::string& event : log.events) {
        if (event.starts_with("rec:")) recorded.push_back(event);
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"rec:CONNECTED", "rec:START", "rec:STOP",
                                                  "rec:sample:0", "rec:CLEAR", "rec:sample:0"}));
    EXPECT_EQ(tForm->RecordingNotice(), "Recording stopped: No space left on device");
    EXPECT_EQ(pidForm->RecordingNotice(), "Recording stopped: No space left on device");
    ASSERT_NE(form->RecordingNotice, nullptr);
    EXPECT_EQ(form->RecordingNotice->text(), "Recording stopped: No space left on device");
    EXPECT_FALSE(form->RecordingNotice->isHidden());

    runs.notice.clear();  // a new recording began
    form->Timer1Timer();
    EXPECT_TRUE(form->RecordingNotice->isHidden());
    EXPECT_EQ(tForm->RecordingNotice(), "");
}

TEST_F(GraphWindows, TheViewFollowsThePointsUntilTheOperatorZoomsAndAgainAfterADoubleClick) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->T_CheckBox->setChecked(true);
    for (int i = 0; i < 10; ++i)
        form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 9));

    const QPoint centre = chart.axisRect()->center();
    QWheelEvent wheel(centre, chart.mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &wheel);
    EXPECT_FALSE(chart.FollowsPoints());
    const QCPRange zoomed = chart.xAxis->range();
    EXPECT_LT(zoomed.size(), 9);
    form->Timer1Timer();
    EXPECT_EQ(chart.xAxis->range(), zoomed);

    QTest::mouseDClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(chart.FollowsPoints());
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 10));
}

TEST_F(GraphWindows, ARightDragScrollsBothAxes) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    regulator.samples = {"20 0 0 0 0 ", "30 0 0 0 0 "};
    form->T_CheckBox->setChecked(true);
    form->Timer1Timer();
    form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    const QCPRange x = chart.xAxis->range(), y = chart.yAxis->range();
    // The points and the set point band, with an eighth of their span above the band.
    EXPECT_EQ(y, QCPRange(20, 250 + 17 + (250 + 17 - 20) / 8.0));
    RightDrag(chart, QPoint(-40, 30));
    EXPECT_FALSE(chart.FollowsPoints());
    EXPECT_GT(chart.xAxis->range().lower, x.lower);  // dragged left: later X comes into view
    EXPECT_GT(chart.yAxis->range().lower, y.lower);  // dragged down: higher Y comes into view
    EXPECT_DOUBLE_EQ(chart.xAxis->range().size(), x.size());
}

}  // namespace
}  // namespace pidterm::test
