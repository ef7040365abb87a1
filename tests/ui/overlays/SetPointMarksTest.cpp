// The set point and the regulation range on the temperature graph: taken from what the regulator
// reported, never from unsaved typing, hidden without numbers, kept per sample as steps, and
// inside the automatic Y range with room around the band.

#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "Form1Fixture.h"
#include "GraphChart.h"
#include "SetPointMarks.h"
#include "StepReportBoxes.h"
#include "StoreGraph.h"

namespace pidterm::test {
namespace {

class SetPointOnTheGraph : public Form1Fixture {
protected:
    /// The set point and range drawn at the next sample's place.
    std::optional<SetPointReference> DrawnAtNext() const {
        return tForm->References()->At(tForm->Series1->Store().Size());
    }

    QImage Picture() const {
        GraphChart& chart = *tForm->Chart1;
        chart.replot();
        return chart.toPixmap(chart.width(), chart.height(), 1.0).toImage();
    }

    QColor PixelAt(const QImage& picture, double x, double y, int dy = 0) const {
        const GraphChart& chart = *tForm->Chart1;
        return picture.pixelColor(int(chart.xAxis->coordToPixel(x)),
                                  int(std::lround(chart.yAxis->coordToPixel(y))) + dy);
    }

    /// Whether the set point line's grey shows somewhere along `y` from `from` to `to` (within a
    /// pixel of it).
    bool LineAlong(const QImage& picture, double from, double to, double y) const {
        for (double x = from; x < to; x += (to - from) / 200) {
            for (int dy = -1; dy <= 1; ++dy)
                if (PixelAt(picture, x, y, dy) == SetPointMarks::kLineColour) return true;
        }
        return false;
    }

    static bool IsBand(QColor colour) {
        return colour.red() == colour.blue() && colour.red() > 200 && colour.red() < 240;
    }
};

TEST_F(SetPointOnTheGraph, FollowsTheValuesReadAndIgnoresUnsavedTyping) {
    regulator.params[ParamField::T] = "60";
    regulator.params[ParamField::RR] = "10";
    const auto form = MakeForm();
    EXPECT_EQ(DrawnAtNext(), std::nullopt);  // nothing known before the connection

    form->Connect_Button->click();
    EXPECT_EQ(DrawnAtNext(), (SetPointReference{60, 10}));

    form->T_Edit->setText("80");
    form->RR_Edit->setText("3");
    EXPECT_EQ(DrawnAtNext(), (SetPointReference{60, 10}));  // typed, not saved

    form->RR_Edit->clear();
    form->Save_Button->click();  // the regulator keeps 80 and makes 0 of the empty range
    EXPECT_EQ(DrawnAtNext(), (SetPointReference{80, 0}));
}

TEST_F(SetPointOnTheGraph, IsHiddenWhenTheRegulatorReportsSomethingElseThanNumbers) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    ASSERT_NE(DrawnAtNext(), std::nullopt);

    for (const char* typed : {"6x", "60.5", "-"}) {
        SCOPED_TRACE(typed);
        form->T_Edit->setText(typed);
        form->Save_Button->click();  // the fake regulator stores the text as it came
        EXPECT_EQ(DrawnAtNext(), std::nullopt);
        EXPECT_EQ(form->Panel().Reference(), std::nullopt);
    }
    form->T_Edit->setText("61");
    form->Save_Button->click();
    EXPECT_EQ(DrawnAtNext(), (SetPointReference{61, 17}));
}

// The band 115..125 with the points at 20..22: an eighth of the span either side of the band
// where the points do not reach, so the band never touches the plot's edge.
TEST_F(SetPointOnTheGraph, KeepsAMarginAroundTheBandInTheAutomaticYRange) {
    regulator.params[ParamField::T] = "120";
    regulator.params[ParamField::RR] = "5";
    regulator.samples = {"20 0 0 0 0 ", "22 8 0 0 0 "};
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->T_CheckBox->setChecked(true);
    GraphChart& chart = *tForm->Chart1;
    EXPECT_EQ(chart.yAxis->range(), QCPRange(113.75, 126.25));  // before the first sample

    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(chart.yAxis->range(), QCPRange(20, 138.125));
    const QCPRange y = chart.yAxis->range();
    EXPECT_GE(y.upper - 125, 0.1 * y.size());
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
    EXPECT_LT(tForm->References()->layer()->index(), tForm->Series1->layer()->index());

    tForm->Chart1->FollowPoints();
    const QImage picture = Picture();
    // Near the right edge, far from the line that climbs from 40 to 80, between grid lines.
    EXPECT_TRUE(IsBand(PixelAt(picture, 0.97, 62.7)));
    EXPECT_EQ(PixelAt(picture, 0.97, 72.7), QColor(Qt::white));
    EXPECT_TRUE(LineAlong(picture, 0.55, 0.95, 60));
    // Dashed: the band shows between the dashes.
    int gaps = 0;
    for (double x = 0.55; x < 0.95; x += 0.002)
        gaps += IsBand(PixelAt(picture, x, 60)) ? 1 : 0;
    EXPECT_GT(gaps, 0);
}

// Two minutes at 60, then a SAVE of 80: the samples before the save keep the 60 they were taken
// under, with a riser between the two steps.
TEST_F(SetPointOnTheGraph, EarlierSamplesKeepTheSetPointTheyWereTakenUnder) {
    regulator.params[ParamField::T] = "60";
    regulator.params[ParamField::RR] = "2";
    regulator.lastSample = "70 0 0 0 0 ";
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->T_CheckBox->setChecked(true);
    form->Start_Button->click();
    for (int i = 0; i < 10; ++i)
        form->Timer1Timer();
    form->Stop_Button->click();
    form->T_Edit->setText("80");
    form->Save_Button->click();
    form->Start_Button->click();
    for (int i = 0; i < 10; ++i)
        form->Timer1Timer();
    form->Stop_Button->click();
    // The step's report box lies over the band where the font makes it wide; the band is what
    // is looked at here.
    tForm->Reports()->setVisible(false);

    const QImage picture = Picture();
    EXPECT_TRUE(IsBand(PixelAt(picture, 4, 61)));
    EXPECT_FALSE(IsBand(PixelAt(picture, 4, 79)));
    EXPECT_TRUE(IsBand(PixelAt(picture, 15, 79)));
    EXPECT_FALSE(IsBand(PixelAt(picture, 15, 61)));
    // The dashed line at 60 on the left and at 80 on the right only.
    EXPECT_TRUE(LineAlong(picture, 1, 8, 60));
    EXPECT_FALSE(LineAlong(picture, 1, 8, 80));
    EXPECT_TRUE(LineAlong(picture, 11, 18, 80));
    EXPECT_FALSE(LineAlong(picture, 11, 18, 60));
}

}  // namespace
}  // namespace pidterm::test
