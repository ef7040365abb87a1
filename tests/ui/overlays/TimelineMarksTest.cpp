// The markers of pauses and saves on the graphs, with labels that never overlap, and the notice
// that the view is held.

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "Form1Fixture.h"
#include "GraphChart.h"
#include "TimelineMarks.h"

namespace pidterm::test {
namespace {

// Both graphs are switched on for a connected form, and short runs with pauses or a save between
// them leave markers on its timeline. The tests then read the labels the charts drew last and
// single pixels of the picture. Labels belong to the last drawing, so a replot has to come between
// a change and a look at them.
class Markers : public Form1Fixture {
protected:
    void SetUp() override {
        regulator.params[ParamField::T] = "60";
        regulator.params[ParamField::RR] = "5";
        form = MakeForm();
        form->Connect_Button->click();
        form->T_CheckBox->setChecked(true);
        form->P_CheckBox->setChecked(true);
    }

    // Runs from START to STOP with one timer tick per sample. Two calls in a row therefore leave
    // one pause between them, even when the clock is not moved by hand.
    void Run(int samples) {
        form->Start_Button->click();
        for (int i = 0; i < samples; ++i)
            form->Timer1Timer();
        form->Stop_Button->click();
    }

    // Drawn at a pixel ratio of 1, so chart coordinates can be used as picture coordinates. Some
    // tests call it just for the replot, which brings DrawnLabels() up to date.
    static QImage Picture(GraphChart& chart) {
        chart.replot();
        return chart.toPixmap(chart.width(), chart.height(), 1.0).toImage();
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(Markers, APauseAndASaveAreMarkedWhereTheyHappenedOnBothGraphs) {
    Run(10);
    // These 100 s and the 34 s below, with four clock readings of 0.2 s, make 134.8 s, which the
    // label rounds to 135 s: 2 min 15 s.
    clock.now += 100;
    form->T_Edit->setText("80");
    form->Save_Button->click();
    clock.now += 34;
    Run(10);

    for (GraphWindow* window :
         {static_cast<GraphWindow*>(tForm), static_cast<GraphWindow*>(pidForm)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        GraphChart& chart = *window->findChild<GraphChart*>();
        const QImage picture = Picture(chart);
        std::vector<QString> texts;
        for (const auto& label : window->Markers()->DrawnLabels())
            texts.push_back(label.text);
        // The fake clock moves 200 ms at each reading: STOP's, then the save's three (SET_T's
        // acknowledgement, the save's end, the timeline's): 134.8 s to START.
        EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("SET_T 60 → 80"),
                                               QStringLiteral("paused 2 min 15 s")}));
        // One line half way between samples 9 and 10, down the whole plot; the pause's on top.
        const int x = int(std::lround(chart.xAxis->coordToPixel(9.5)));
        const int low = chart.axisRect()->bottom() - 3;
        EXPECT_EQ(picture.pixelColor(x, low), TimelineMarks::kPauseColour);
        EXPECT_NE(picture.pixelColor(x - 3, low), TimelineMarks::kPauseColour);
    }
}

TEST_F(Markers, LabelsOfMarkersCloseTogetherNeverOverlap) {
    // Twelve pauses follow, one sample apart: the first after sample 19, the last before sample
    // 31. The clock step after the last run adds no marker, as no START follows it.
    Run(20);
    for (int i = 0; i < 12; ++i) {
        Run(1);
        clock.now += 60 + i;
    }
    GraphChart& chart = *tForm->Chart1;
    Picture(chart);
    const auto& labels = tForm->Markers()->DrawnLabels();
    // With fewer labels the pair comparison below would prove little.
    ASSERT_GE(labels.size(), 3u);
    bool elided = false;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(QRectF(chart.axisRect()->rect()).contains(labels[i].box));
        elided = elided || labels[i].text.endsWith(QStringLiteral("…"));
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].box.intersects(labels[j].box)) << i << " " << j;
    }
    EXPECT_TRUE(elided);
}

TEST_F(Markers, ClearTakesTheMarkersAway) {
    Run(3);
    Run(3);
    // Makes sure there is a marker to take away.
    ASSERT_EQ(form->Timeline().Markers().size(), 1u);
    form->Clear_Button->click();
    Picture(*tForm->Chart1);
    EXPECT_TRUE(tForm->Markers()->DrawnLabels().empty());
}

TEST_F(Markers, TheChartSaysSoWhileTheViewIsHeld) {
    Run(10);
    GraphChart& chart = *tForm->Chart1;
    chart.replot();
    EXPECT_FALSE(chart.ShowsHeldNotice());

    const QPoint centre = chart.axisRect()->center();
    // One wheel notch up over the middle of the plot, enough to stop the view from following the
    // points.
    QWheelEvent wheel(centre, chart.mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &wheel);
    EXPECT_TRUE(chart.ShowsHeldNotice());
    // In the plot's top right corner, in the notice's pale yellow.
    const QImage picture = Picture(chart);
    const QColor corner = picture.pixelColor(chart.axisRect()->topRight() + QPoint(-3, 3));
    EXPECT_EQ(corner.red(), 255);
    EXPECT_EQ(corner.green(), 255);
    // White paper would have a blue of 255 too, so the lower blue is what tells the notice from an
    // empty plot.
    EXPECT_LT(corner.blue(), 240);

    QTest::mouseDClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_FALSE(chart.ShowsHeldNotice());
}

}  // namespace
}  // namespace pidterm::test
