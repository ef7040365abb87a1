// The readout under the pointer: the sample nearest the pointer, its time and the values the
// chart store holds there; gone when the pointer leaves or a button is pressed.

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include "Form1Fixture.h"
#include "GraphChart.h"
#include "StoreGraph.h"

namespace pidterm::test {
namespace {

class Readout : public Form1Fixture {
protected:
    // Ten samples with temperatures 20 + i + i/16 and P, I, D of i, -i and 100 i.
    void SetUp() override {
        for (int i = 0; i < 10; ++i) {
            regulator.samples.push_back(std::to_string(20 + i) + " " + std::to_string(i) + " " +
                                        std::to_string(i) + " " + std::to_string(-i) + " " +
                                        std::to_string(100 * i) + " ");
        }
        form = MakeForm();
        form->Connect_Button->click();
        form->T_CheckBox->setChecked(true);
        form->P_CheckBox->setChecked(true);
        for (int i = 0; i < 10; ++i)
            form->Timer1Timer();
        for (GraphChart* chart : {tForm->Chart1, pidForm->Chart1})
            chart->replot();  // lays out the plot area
    }

    static void MoveTo(GraphChart& chart, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, buttons, {});
        QCoreApplication::sendEvent(&chart, &move);
    }

    // The pixel over X = `x`, halfway down the plot.
    static QPoint PixelAt(GraphChart& chart, double x) {
        return {int(std::lround(chart.xAxis->coordToPixel(x))), chart.axisRect()->center().y()};
    }

    static const QLabel& Label(const GraphChart& chart) {
        return *chart.findChild<QLabel*>(QStringLiteral("Readout"));
    }

    std::unique_ptr<TForm1> form;
};

struct PixelRow {
    double x;       // where the pointer is, in X
    std::size_t i;  // the sample it reads
    const char* time;
};

const PixelRow kPixels[] = {{0, 0, "0.0"}, {3.4, 3, "0.6"}, {3.6, 4, "0.8"}, {8.8, 9, "1.8"}};

TEST_F(Readout, ShowsTheNearestSampleAndItsTemperatureFromTheStore) {
    GraphChart& chart = *tForm->Chart1;
    const SeriesStore& store = tForm->Series1->Store();
    for (const PixelRow& row : kPixels) {
        SCOPED_TRACE(row.x);
        MoveTo(chart, PixelAt(chart, row.x));
        ASSERT_TRUE(Label(chart).isVisible());
        const QString expected = QStringLiteral("Sample %1\n%2 s\nTemperature: %3")
                                     .arg(row.i)
                                     .arg(row.time)
                                     .arg(store.At(row.i).y, 0, 'f', 2);
        EXPECT_EQ(Label(chart).text(), expected);
    }
    EXPECT_EQ(Label(chart).text(), "Sample 9\n1.8 s\nTemperature: 29.56");  // 29 + 9/16
}

TEST_F(Readout, ShowsEachPidConstituentAtTheSample) {
    GraphChart& chart = *pidForm->Chart1;
    MoveTo(chart, PixelAt(chart, 7));
    EXPECT_EQ(Label(chart).text(),
              "Sample 7\n1.4 s\nProportional: 7\nIntegral: -7\nDifferential: 700");
}

TEST_F(Readout, SitsBesideThePointerInsideTheChart) {
    GraphChart& chart = *tForm->Chart1;
    for (double x : {0.0, 8.8}) {
        const QPoint at = PixelAt(chart, x);
        MoveTo(chart, at);
        const QRect label = Label(chart).geometry();
        EXPECT_FALSE(label.contains(at));
        EXPECT_TRUE(chart.rect().contains(label)) << x;
    }
}

TEST_F(Readout, IsHiddenOutsideThePlotWhileAButtonIsHeldAndOnceThePointerLeaves) {
    GraphChart& chart = *tForm->Chart1;
    const QPoint inside = PixelAt(chart, 5);
    MoveTo(chart, inside);
    ASSERT_TRUE(Label(chart).isVisible());
    MoveTo(chart, {inside.x(), chart.axisRect()->top() - 10});  // over the title
    EXPECT_FALSE(Label(chart).isVisible());

    MoveTo(chart, inside);
    MoveTo(chart, inside + QPoint(20, 0), Qt::RightButton);  // scrolling
    EXPECT_FALSE(Label(chart).isVisible());

    MoveTo(chart, inside);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_FALSE(Label(chart).isVisible());
}

TEST_F(Readout, HasNothingToShowAfterClear) {
    form->Clear_Button->click();
    GraphChart& chart = *tForm->Chart1;
    MoveTo(chart, chart.axisRect()->center());
    EXPECT_FALSE(Label(chart).isVisible());
}

// The time is real seconds from the timeline: a minute's pause between samples 9 and 10 counts.
TEST_F(Readout, CountsAPauseInTheTime) {
    form->Stop_Button->click();
    clock.now += 60;
    form->Start_Button->click();
    form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    chart.replot();
    MoveTo(chart, PixelAt(chart, 9.9));  // the plot's right edge is sample 10's
    // Samples every 200 ms from 0 s. The ticks came without START, so this STOP stops nothing
    // and reads no clock, and the START after it is a first one: the minute alone lies between.
    EXPECT_EQ(Label(chart).text(), "Sample 10\n62.0 s\nTemperature: 29.56");
}

// The pointer stands still while new points squeeze the view that follows them: the readout
// moves on to the sample now under the pointer.
TEST_F(Readout, KeepsToThePointUnderThePointerAsTheViewMoves) {
    GraphChart& chart = *tForm->Chart1;
    const QPoint at = PixelAt(chart, 8);
    MoveTo(chart, at);
    ASSERT_TRUE(Label(chart).text().startsWith("Sample 8\n"));
    for (int i = 0; i < 10; ++i)
        form->Timer1Timer();
    chart.replot();
    const long under = std::lround(chart.xAxis->pixelToCoord(at.x()));
    EXPECT_GT(under, 8);
    EXPECT_TRUE(Label(chart).text().startsWith(QStringLiteral("Sample %1\n").arg(under)))
        << Label(chart).text().toStdString();
}

}  // namespace
}  // namespace pidterm::test
