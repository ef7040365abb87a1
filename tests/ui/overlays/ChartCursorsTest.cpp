// Cursors A and B on the graphs: shown from the chart's menu, dragged with the mouse and moved by
// the arrow keys one sample at a time, with the figures between them in a box and as text.

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "ChartCursors.h"
#include "Form1Fixture.h"
#include "GraphChart.h"
#include "SaveFolder.h"
#include "ScriptedFileDialogService.h"

namespace pidterm::test {
namespace {

using Cursor = ChartCursors::Cursor;

// Runs the cursors of a real form's charts over ten known samples, so that each expected figure
// can be worked out by hand. SetUp feeds the samples through the form's own timer handler and
// replots the temperature chart, which gives PixelAt a laid-out axis to convert with. The tests
// then move the cursors through the menu, PlaceAt, keys or mouse events, and read the result back
// as sample indices, text or box geometry. The box and its copy button are looked at after a
// replot, while At and Text are also read without one.
class Cursors : public Form1Fixture {
protected:
    // Ten samples at 20, 21, ... 29 degrees, 200 ms apart, with P, I and D of i, -i and 100 i.
    void SetUp() override {
        for (int i = 0; i < 10; ++i) {
            // The second field is 0 so that the temperatures are whole degrees.
            regulator.samples.push_back(std::to_string(20 + i) + " 0 " + std::to_string(i) + " " +
                                        std::to_string(-i) + " " + std::to_string(100 * i) + " ");
        }
        form = MakeForm();
        form->Connect_Button->click();
        // Only the temperature window gets a menu here; the constituents test shows its cursors
        // directly.
        tForm->AttachChartMenu({files, messages, saveFolder});
        form->T_CheckBox->setChecked(true);
        // Ticks are called by hand without START, so the number of samples does not depend on real
        // time.
        for (int i = 0; i < 10; ++i)
            form->Timer1Timer();
        chart().replot();
    }

    GraphChart& chart() const { return *tForm->Chart1; }
    ChartCursors& cursors() const { return *chart().Cursors(); }

    void Tick(int samples) {
        for (int i = 0; i < samples; ++i)
            form->Timer1Timer();
    }

    QPoint PixelAt(double x) const {
        return {int(std::lround(chart().xAxis->coordToPixel(x))), chart().axisRect()->center().y()};
    }

    // Declared before the form, so these outlive it: members are destroyed in reverse order.
    ScriptedFileDialogService files{log};
    SaveFolder saveFolder{QDir::tempPath()};
    std::unique_ptr<TForm1> form;
};

TEST_F(Cursors, TheMenuShowsAndHidesThemAtAThirdAndTwoThirdsOfTheView) {
    QAction* action = nullptr;
    for (QAction* a : tForm->ContextMenu()->Menu()->actions())
        if (a->text() == QStringLiteral("Cursors")) action = a;
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isCheckable());
    EXPECT_FALSE(cursors().Shown());

    action->trigger();
    EXPECT_TRUE(cursors().Shown());
    // The view spans 0 to 9, so a third is 9 / 3 = 3 and two thirds is 6.
    EXPECT_EQ(cursors().At(Cursor::A), 3u);  // 0..9 shown
    EXPECT_EQ(cursors().At(Cursor::B), 6u);
    chart().replot();
    const QRectF box = cursors().BoxRect();
    EXPECT_FALSE(box.isEmpty());
    EXPECT_TRUE(chart().axisRect()->rect().contains(box.toRect()));

    action->trigger();
    EXPECT_FALSE(cursors().Shown());
    // Hiding empties the rectangle at once, without another replot.
    EXPECT_TRUE(cursors().BoxRect().isEmpty());
}

TEST_F(Cursors, TheFiguresBetweenThemGoToTheBoxAndTheClipboard) {
    cursors().SetShown(true);
    cursors().PlaceAt(Cursor::A, 2);
    // 7.2 lies between samples and goes to the nearest one, 7.
    cursors().PlaceAt(Cursor::B, 7.2);
    // Both end samples count: 7 - 2 + 1 = 6. They span five steps of 200 ms, 1.0 s, so +5 degrees
    // is 5 / 1.0 * 60 = 300 per minute. The mean is (22 + ... + 27) / 6 = 24.5.
    const QString expected = QStringLiteral(
        "A: sample 2, B: sample 7, 6 samples, 1.0 s\n"
        "series\tat A\tat B\tB - A\tper minute\tmin\tmax\tmean\n"
        "temperature\t22.00\t27.00\t+5.00\t+300.000\t22.00\t27.00\t24.500\n");
    EXPECT_EQ(cursors().Text(), expected);

    chart().replot();
    const QString box = cursors().BoxText();
    for (const char* shown : {"6 samples, 1.0 s", "temperature", "+300.00", "24.50"})
        EXPECT_TRUE(box.contains(QString::fromUtf8(shown))) << shown;

    QApplication::clipboard()->clear();
    QTest::mouseClick(&chart(), Qt::LeftButton, {}, cursors().CopyButtonRect().center().toPoint());
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // Cleared again because the button has just put the same text there, which would let the key
    // check pass without copying anything.
    QApplication::clipboard()->clear();
    QTest::keyClick(&chart(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST_F(Cursors, APressOnTheBoxNeitherTakesACursorNorZooms) {
    cursors().SetShown(true);
    cursors().PlaceAt(Cursor::A, 9);  // under the box, in the bottom right corner
    chart().replot();
    const QRectF box = cursors().BoxRect();
    const QPoint inside(int(box.left()) + 3, int(box.top()) + 3);
    const QCPRange before = chart().xAxis->range();
    // Far enough from the press that a drag begun on the plot would show as a moved cursor or a
    // changed range.
    const QPoint left = inside - QPoint(60, 40);
    QTest::mousePress(&chart(), Qt::LeftButton, {}, inside);
    // A move is caused by no button, hence NoButton, but it lists the left one as held, which
    // makes it a drag.
    QMouseEvent move(QEvent::MouseMove, left, chart().mapToGlobal(left), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&chart(), &move);
    QTest::mouseRelease(&chart(), Qt::LeftButton, {}, left);
    EXPECT_EQ(cursors().At(Cursor::A), 9u);
    EXPECT_EQ(chart().xAxis->range(), before);
}

// PlaceAt also counts as taking a cursor, so the keys act on whichever was placed last: first B,
// then A.
TEST_F(Cursors, TheArrowKeysMoveTheCursorTakenLastBySampleWithinTheSamples) {
    cursors().SetShown(true);
    cursors().PlaceAt(Cursor::B, 8);
    QTest::keyClick(&chart(), Qt::Key_Right);
    EXPECT_EQ(cursors().At(Cursor::B), 9u);
    QTest::keyClick(&chart(), Qt::Key_Right);
    EXPECT_EQ(cursors().At(Cursor::B), 9u);  // the last sample

    cursors().PlaceAt(Cursor::A, 1);
    // The first press reaches sample 0 and the other two must leave the cursor there.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&chart(), Qt::Key_Left);
    EXPECT_EQ(cursors().At(Cursor::A), 0u);
    EXPECT_EQ(cursors().At(Cursor::B), 9u);
}

TEST_F(Cursors, ADragOnACursorMovesItInsteadOfZooming) {
    cursors().SetShown(true);
    const QCPRange before = chart().xAxis->range();
    // Showing the cursors put A at sample 3, so this press lands on its line.
    QTest::mousePress(&chart(), Qt::LeftButton, {}, PixelAt(3));
    QMouseEvent move(QEvent::MouseMove, PixelAt(5.1), chart().mapToGlobal(PixelAt(5.1)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&chart(), &move);
    QTest::mouseRelease(&chart(), Qt::LeftButton, {}, PixelAt(5.1));
    // The release at 5.1 leaves the cursor on the nearest sample, 5.
    EXPECT_EQ(cursors().At(Cursor::A), 5u);
    EXPECT_EQ(chart().xAxis->range(), before);
    // A zoom by the operator would have ended the following of new points.
    EXPECT_TRUE(chart().FollowsPoints());
}

// Clearing removes the points but the cursors stay shown, so the text and the box must both cope
// with an empty store.
TEST_F(Cursors, AfterClearTheBoxSaysThereIsNothingToMeasure) {
    cursors().SetShown(true);
    form->Clear_Button->click();
    chart().replot();
    EXPECT_EQ(cursors().Text(), QString());
    EXPECT_EQ(cursors().BoxText(), QStringLiteral("No samples between the cursors"));
}

// The sums beside the stores start again with the points: the figures are those of the new
// samples alone, timed from their own first sample.
TEST_F(Cursors, AfterClearTheyMeasureTheNewSamplesOnly) {
    cursors().SetShown(true);
    form->Clear_Button->click();
    for (int i = 0; i < 5; ++i)
        regulator.samples.push_back(std::to_string(40 + 2 * i) + " 0 0 0 0 ");
    // The new temperatures are 40, 42, 44, 46 and 48, and their indices start at 0 again.
    Tick(5);
    cursors().PlaceAt(Cursor::A, 0);
    cursors().PlaceAt(Cursor::B, 4);
    // Four steps of 200 ms make 0.8 s, so +8 degrees is 8 / 0.8 * 60 = 600 per minute. Any old
    // sample left in the sums would pull the minimum or the mean below 40 and 44.
    EXPECT_EQ(cursors().Text(),
              QStringLiteral("A: sample 0, B: sample 4, 5 samples, 0.8 s\n"
                             "series\tat A\tat B\tB - A\tper minute\tmin\tmax\tmean\n"
                             "temperature\t40.00\t48.00\t+8.00\t+600.000\t40.00\t48.00\t44.000\n"));
}

// PID_Form's three series, each a row in the order of the graph's legend.
TEST_F(Cursors, OnTheConstituentsGraphEachOfTheThreeSeriesHasItsRow) {
    GraphChart& pid = *pidForm->Chart1;
    // SetUp lays out the temperature chart only, so this one needs its own replot.
    pid.replot();
    ChartCursors& three = *pid.Cursors();
    three.SetShown(true);
    three.PlaceAt(Cursor::A, 2);
    three.PlaceAt(Cursor::B, 7);
    // From sample 2 to 7, 1.0 s: P 2 to 7, I -2 to -7, D 200 to 700.
    EXPECT_EQ(three.Text().toStdString(),
              std::string(
                  "A: sample 2, B: sample 7, 6 samples, 1.0 s\n"
                  "series\tat A\tat B\tB - A\tper minute\tmin\tmax\tmean\n"
                  "proportional\t2.00\t7.00\t+5.00\t+300.000\t2.00\t7.00\t4.500\n"
                  "integral\t-2.00\t-7.00\t-5.00\t-300.000\t-7.00\t-2.00\t-4.500\n"
                  "differential\t200.00\t700.00\t+500.00\t+30000.000\t200.00\t700.00\t450.000\n"));
    // Brings the box up to date with the cursors placed since the last drawing.
    pid.replot();
    const QString box = three.BoxText();
    for (const char* name : {"proportional", "integral", "differential"})
        EXPECT_TRUE(box.contains(QString::fromUtf8(name))) << name;
}

}  // namespace
}  // namespace pidterm::test
