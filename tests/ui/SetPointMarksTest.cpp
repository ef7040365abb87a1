// The set point and the regulation range on the temperature graph: taken from what the regulator
// reported, never from unsaved typing, hidden without numbers, and inside the automatic Y range.

#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "Form1Fixture.h"
#include "GraphChart.h"
#include "SetPointMarks.h"
#include "StoreGraph.h"

namespace pidterm::test {
namespace {

using SetPointOnTheGraph = Form1Fixture;

// The line's height and the band's edges as drawn; nothing while they are hidden.
struct Drawn {
    double line;
    double bandLower;
    double bandUpper;
    bool operator==(const Drawn&) const = default;
};

std::optional<Drawn> DrawnMarks(const SetPointMarks& marks) {
    if (!marks.Line().visible()) {
        EXPECT_FALSE(marks.Band().visible());
        return std::nullopt;
    }
    EXPECT_TRUE(marks.Band().visible());
    EXPECT_EQ(marks.Line().point1->coords().y(), marks.Line().point2->coords().y());
    return Drawn{marks.Line().point1->coords().y(), marks.Band().bottomRight->coords().y(),
                 marks.Band().topLeft->coords().y()};
}

TEST_F(SetPointOnTheGraph, FollowsTheValuesReadAndIgnoresUnsavedTyping) {
    regulator.params[ParamField::T] = "60";
    regulator.params[ParamField::RR] = "10";
    const auto form = MakeForm();
    SetPointMarks& marks = tForm->References();
    EXPECT_EQ(DrawnMarks(marks), std::nullopt);  // nothing known before the connection

    form->Connect_Button->click();
    EXPECT_EQ(DrawnMarks(marks), (Drawn{60, 50, 70}));

    form->T_Edit->setText("80");
    form->RR_Edit->setText("3");
    EXPECT_EQ(DrawnMarks(marks), (Drawn{60, 50, 70}));  // typed, not saved

    form->RR_Edit->clear();
    form->Save_Button->click();  // the regulator keeps 80 and makes 0 of the empty range
    EXPECT_EQ(DrawnMarks(marks), (Drawn{80, 80, 80}));
}

TEST_F(SetPointOnTheGraph, IsHiddenWhenTheRegulatorReportsSomethingElseThanNumbers) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    ASSERT_NE(DrawnMarks(tForm->References()), std::nullopt);

    for (const char* typed : {"6x", "60.5", "-"}) {
        SCOPED_TRACE(typed);
        form->T_Edit->setText(typed);
        form->Save_Button->click();  // the fake regulator stores the text as it came
        EXPECT_EQ(DrawnMarks(tForm->References()), std::nullopt);
        EXPECT_EQ(form->Panel().Reference(), std::nullopt);
    }
    form->T_Edit->setText("61");
    form->Save_Button->click();
    EXPECT_EQ(DrawnMarks(tForm->References()), (Drawn{61, 44, 78}));  // RR 17
}

TEST_F(SetPointOnTheGraph, WidensTheAutomaticYRangeAlsoBeforeTheFirstSample) {
    regulator.params[ParamField::T] = "120";
    regulator.params[ParamField::RR] = "5";
    regulator.samples = {"20 0 0 0 0 ", "22 8 0 0 0 "};
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->T_CheckBox->setChecked(true);
    GraphChart& chart = *tForm->Chart1;
    EXPECT_EQ(chart.yAxis->range(), QCPRange(115, 125));

    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(chart.yAxis->range(), QCPRange(20, 125));
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 1));  // the points alone give X
}

TEST_F(SetPointOnTheGraph, IsDrawnAsAGreyBandWithADashedLineBehindTheSeries) {
    regulator.params[ParamField::T] = "60";
    regulator.params[ParamField::RR] = "10";
    regulator.samples = {"40 0 0 0 0 ", "80 0 0 0 0 "};
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->Timer1Timer();
    form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    const SetPointMarks& marks = tForm->References();
    EXPECT_LT(marks.Band().layer()->index(), tForm->Series1->layer()->index());
    EXPECT_LT(marks.Line().layer()->index(), tForm->Series1->layer()->index());
    EXPECT_EQ(marks.Line().pen().style(), Qt::DashLine);

    chart.FollowPoints();
    chart.replot();
    const QImage picture = chart.toPixmap(chart.width(), chart.height(), 1.0).toImage();
    // Near the right edge, far from the line that climbs from 40 to 80, between grid lines.
    const int right = chart.axisRect()->right() - 5;
    const QColor inBand = picture.pixelColor(right, int(chart.yAxis->coordToPixel(62.7)));
    const QColor outside = picture.pixelColor(right, int(chart.yAxis->coordToPixel(72.7)));
    EXPECT_EQ(outside, QColor(Qt::white));
    EXPECT_EQ(inBand.red(), inBand.blue());  // grey
    EXPECT_LT(inBand.red(), 240);
    EXPECT_GT(inBand.red(), 200);  // light
}

}  // namespace
}  // namespace pidterm::test
