// The tuning assistant's window on a step of an oven simulated with known parameters: what it
// shows, Copy, Export through the program's file chooser, SIMC's slider, and "Put in the fields",
// which fills Form1's gain fields and sends nothing; and the graph menu's "Tune from this step…".

#include <qcustomplot.h>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <future>

#include "ChartMenu.h"
#include "FakeSettings.h"
#include "Form1Fixture.h"
#include "GraphChart.h"
#include "SaveFolder.h"
#include "ScriptedFileDialogService.h"
#include "SimulatedRun.h"
#include "StepTuning.h"
#include "StoreGraph.h"
#include "TuningWindow.h"
#include "WrittenFile.h"

namespace pidterm::test {
namespace {

// The texts of one row from left to right. Each cell must have an item: item() gives null for a
// cell never filled, and it is dereferenced here.
std::vector<std::string> TableRow(const QTableWidget& table, int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < table.columnCount(); ++c)
        texts.push_back(table.item(row, c)->text().toStdString());
    return texts;
}

// The highest value on the curve. The start lies far below any temperature, so the first point
// replaces it; a graph without points gives back -1e300.
double Peak(const QCPGraph& graph) {
    double peak = -1e300;
    for (auto point = graph.data()->constBegin(); point != graph.data()->constEnd(); ++point)
        peak = std::max(peak, point->value);
    return peak;
}

// Builds on the main form's fixture, which brings the event log, the message service and the
// forms, and adds a simulated run to tune from. Tests that need only the window make it with
// Window(); those that check the fields or the menu also make the form.
class TuningWindowTest : public Form1Fixture {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // An empty function stands for a reopened run, one that has no fields to fill. Whether there
    // is a function is read before it is moved into the window, since a moved-from function can no
    // longer be relied on to tell.
    std::unique_ptr<TuningWindow> Window(TuningWindow::PutGains putGains) {
        TuningSession session(run, std::nullopt, static_cast<bool>(putGains));
        return std::make_unique<TuningWindow>(std::move(session), services, std::move(putGains));
    }

    QTemporaryDir folder;
    ScriptedFileDialogService files{log};
    SaveFolder saveFolder{folder.path()};
    TuningWindow::Services services{files, messages, saveFolder};
    const RunSamples run = SimulateRun(RunPlan{});
};

TEST_F(TuningWindowTest, showsTheLawTheModelTheSuggestionsAndTheirCurves) {
    const auto window = Window({});
    const TuningSession& session = window->Session();
    // An empty refusal means that the analysis was made. If it was not, the session's text is
    // printed with the failure, and the rest of the test has nothing to check.
    ASSERT_EQ(session.Analysis().refusal, "") << session.Text();
    EXPECT_TRUE(window->LawLabel->text().contains("Prop_Gain"));
    EXPECT_TRUE(window->ModelLabel->text().contains("degrees per output unit"));
    const std::vector<TuningSession::Row> rows = session.Rows();
    // Checked before the loop because TableRow() dereferences the items: a table with too few rows
    // would crash the test rather than fail it.
    ASSERT_EQ(window->Suggestions->rowCount(), static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(TableRow(*window->Suggestions, static_cast<int>(r)),
                  std::vector<std::string>(rows[r].begin(), rows[r].end()));
    // The measured step and one predicted curve per suggestion.
    const TuningAnalysis& a = session.Analysis();
    // Graph 0 is the measured step and graph i + 1 the prediction of suggestion i. The slider's
    // test relies on the same order when it takes graph 1 for SIMC.
    ASSERT_EQ(window->Plot->graphCount(), static_cast<int>(1 + a.suggestions.size()));
    EXPECT_EQ(window->Plot->graph(0)->dataCount(),
              static_cast<int>(session.MeasuredCurve().size()));
    for (std::size_t i = 0; i < a.suggestions.size(); ++i)
        EXPECT_EQ(window->Plot->graph(static_cast<int>(i + 1))->dataCount(),
                  static_cast<int>(a.suggestions[i].prediction.temperature.size()));
    // A reopened run is not the one the fields are for.
    EXPECT_FALSE(window->PutInFields_Button->isVisibleTo(window.get()));
}

// The window opens before its analysis is made: it says so and offers nothing until the
// analysis fills it.
TEST_F(TuningWindowTest, saysTheStepIsBeingAnalysedUntilItsAnalysisFillsIt) {
    int puts = 0;
    TuningWindow window(TuningSession::BeingAnalysed(true), services,
                        [&puts](const GainTexts&) { ++puts; });
    EXPECT_TRUE(window.Heading->text().startsWith("Analysing the step"));
    EXPECT_TRUE(window.ModelLabel->text().startsWith("Analysing the step"));
    EXPECT_EQ(window.Suggestions->rowCount(), 0);
    for (const QWidget* idle :
         std::initializer_list<const QWidget*>{window.Copy_Button, window.Export_Button,
                                               window.PutInFields_Button, window.ClosedLoopSlider})
        EXPECT_FALSE(idle->isEnabled()) << idle->objectName().toStdString();
    // Called directly, because a click on a disabled button does nothing and would prove nothing
    // about the methods. They have to hold back by themselves while there is no analysis: no gains
    // are put and no file dialog is asked.
    window.PutInFields();
    window.Export();
    EXPECT_EQ(puts, 0);
    EXPECT_TRUE(files.proposed.empty());

    // The same window takes the finished session, so its widgets must be filled and enabled in
    // place.
    window.SetSession(TuningSession(run, std::nullopt, true));
    EXPECT_TRUE(window.Heading->text().startsWith("Step "));
    EXPECT_TRUE(window.ModelLabel->text().contains("degrees per output unit"));
    EXPECT_EQ(window.Suggestions->rowCount(), static_cast<int>(window.Session().Rows().size()));
    EXPECT_TRUE(window.Copy_Button->isEnabled());
    EXPECT_TRUE(window.PutInFields_Button->isEnabled());
    EXPECT_TRUE(window.ClosedLoopSlider->isEnabled());
}

TEST_F(TuningWindowTest, exportWritesTheTextAndCancelWritesNothing) {
    const auto window = Window({});
    const std::string text = window->Session().Text();
    const QString noFolder = folder.filePath("missing/analysis.txt");
    // Each row is a dialog's answer, the file expected and the message expected. A name without an
    // extension gets .txt, another extension is kept, a cancel writes nothing, and a folder that
    // does not exist ends in a message.
    const struct {
        QString answer;  // empty: cancelled
        QString written;
        std::vector<std::string> boxes;
    } rows[] = {
        {folder.filePath("analysis"), folder.filePath("analysis.txt"), {}},
        {folder.filePath("kept.log"), folder.filePath("kept.log"), {}},
        {"", "", {}},
        {noFolder,
         "",
         {"message:Could not export the tuning analysis to " + noFolder.toStdString() + ": "}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer.toStdString());
        // Emptied for each row, so that the first event is this row's dialog and the messages of
        // an earlier row are not counted again.
        log.events.clear();
        // A cancel is played by leaving the dialog without an answer.
        if (!row.answer.isEmpty()) files.answers.push_back({row.answer, {}});
        window->Export_Button->click();
        std::vector<std::string> boxes;
        for (const std::string& event : log.events)
            if (event.starts_with("message:")) {
                // Keeps the message up to and including its first ": ". What follows is the reason
                // for the failure, whose wording may differ between systems. The colon of the
                // "message:" prefix has no space after it, so the cut does not fall there.
                boxes.push_back(event.substr(0, event.find(": ") + 2));
            }
        EXPECT_EQ(boxes, row.boxes);
        EXPECT_EQ(log.events.front(), "save-dialog:Export tuning analysis");
        if (!row.written.isEmpty()) {
            EXPECT_EQ(ReadFile(row.written), text);
        }
    }
    // Two files in the folder, analysis.txt and kept.log: neither the cancel nor the failure left
    // one behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(TuningWindowTest, copyPutsTheAnalysisOnTheClipboard) {
    const auto window = Window({});
    // Cleared first, so that a text left by an earlier copy cannot pass for this one.
    QApplication::clipboard()->clear();
    window->Copy_Button->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), window->Session().Text());
}

TEST_F(TuningWindowTest, theSliderSuggestsSimcAgainAndLeavesTheOtherRows) {
    const auto window = Window({});
    const QTableWidget& table = *window->Suggestions;
    const std::vector<std::string> simc = TableRow(table, 0);
    const std::vector<std::string> amigo = TableRow(table, 1);
    const QCPGraph& simcCurve = *window->Plot->graph(1);
    const double simcEnd = (simcCurve.data()->constEnd() - 1)->value;
    const double simcPeak = Peak(simcCurve);

    window->ClosedLoopSlider->setValue(0);  // tight: tc = L / 4
    ASSERT_TRUE(window->FinishSuggesting(std::chrono::seconds(30)));
    EXPECT_TRUE(window->ClosedLoopLabel->text().startsWith("tc = 0.25 L = "));
    const std::vector<std::string> tight = TableRow(table, 0);
    EXPECT_EQ(tight[0], "SIMC");
    EXPECT_GT(std::stod(tight[1]), std::stod(simc[1]));
    EXPECT_EQ(TableRow(table, 1), amigo);
    const TuningSession::Row expected = window->Session().Rows()[0];
    EXPECT_EQ(tight, std::vector<std::string>(expected.begin(), expected.end()));
    // Its curve is the new prediction: tighter rises further past the set point.
    EXPECT_NEAR((simcCurve.data()->constEnd() - 1)->value, simcEnd, 0.5);
    EXPECT_GT(Peak(simcCurve), simcPeak);
}

TEST_F(TuningWindowTest, draggingTheSliderSuggestsSimcAgainOnceWhereItIsLetGo) {
    const auto window = Window({});
    QSlider& slider = *window->ClosedLoopSlider;
    const int start = window->Session().SliderPosition();
    const std::vector<std::string> simc = TableRow(*window->Suggestions, 0);
    slider.setSliderDown(true);
    for (const int position : {40, 30, 20, 10, 0})
        slider.setSliderPosition(position);
    EXPECT_EQ(window->Session().SliderPosition(), start);
    EXPECT_EQ(TableRow(*window->Suggestions, 0), simc);
    slider.setSliderDown(false);
    // Suggested again on a thread of its own: the window says so meanwhile.
    EXPECT_EQ(window->ClosedLoopLabel->text(), QStringLiteral("Suggesting SIMC again\u2026"));
    ASSERT_TRUE(window->FinishSuggesting(std::chrono::seconds(30)));
    EXPECT_EQ(window->Session().SliderPosition(), 0);
    EXPECT_NE(TableRow(*window->Suggestions, 0), simc);
}

TEST_F(TuningWindowTest, putInTheFieldsFillsTheGainFieldsAndSendsNothing) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    // Taken after connecting, so that whatever connecting itself writes is part of the baseline.
    // The same list at the end shows that putting the gains wrote nothing to the regulator.
    const std::vector<std::string> written = Writes();
    // The function holds the form by reference. The form is declared first and so outlives the
    // window that may call it.
    const auto window = Window([&form](const GainTexts& gains) { form->PutGains(gains); });
    ASSERT_TRUE(window->PutInFields_Button->isVisibleTo(window.get()));
    // Table rows and suggestions share their index, so row 1 is suggestion 1. The measured step's
    // row comes after all of them, as the last one.
    window->Suggestions->selectRow(1);
    const Suggestion& chosen = window->Session().Analysis().suggestions.at(1);
    window->PutInFields_Button->click();
    EXPECT_EQ(form->PG_Edit->text().toStdString(), chosen.propGain);
    EXPECT_EQ(form->IG_Edit->text().toStdString(), chosen.intlGain);
    EXPECT_EQ(form->DG_Edit->text().toStdString(), chosen.deriGain);
    EXPECT_EQ(Writes(), written);
    // The measured row is not a suggestion: nothing to put.
    window->Suggestions->selectRow(window->Suggestions->rowCount() - 1);
    EXPECT_FALSE(window->PutInFields_Button->isEnabled());
}

// The menu's entry is there on the temperature graph, disabled until a set point changes; then
// it opens the window on the change.
TEST_F(TuningWindowTest, theMenuTunesFromAStepOnceThereIsOne) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    tForm->AttachChartMenu({files, messages, saveFolder});
    // Works on the form's timeline and the stores of the four graph series, and is declared after
    // the form so that it is gone before they are.
    StepTuning tuning(form->Timeline(),
                      {tForm->Series1->Store(), pidForm->Series1->Store(),
                       pidForm->Series2->Store(), pidForm->Series3->Store()},
                      services, [&form](const GainTexts& gains) { form->PutGains(gains); });
    ChartMenu& menu = *tForm->ContextMenu();
    menu.SetStepTuning(&tuning);
    form->T_CheckBox->setChecked(true);
    QAction* tune = menu.Action(QStringLiteral("Tune from this step…"));
    ASSERT_NE(tune, nullptr);

    form->Start_Button->click();
    // The timer's handler is called by hand, so the thirty samples do not depend on the clock.
    for (int i = 0; i < 30; ++i)
        form->Timer1Timer();
    // The entry's state is read only after the menu has been opened, here and again after the
    // change.
    menu.Open(tForm->Chart1->mapToGlobal(tForm->Chart1->rect().center()));
    EXPECT_TRUE(tune->isVisible());
    EXPECT_FALSE(tune->isEnabled());
    menu.Menu()->hide();
    // Triggering the disabled entry must not bring up a window.
    tune->trigger();
    EXPECT_EQ(tuning.Window(), nullptr);

    // The run is stopped, the new set point saved and the run started again; the samples that
    // follow carry the change the entry needs. The window's heading later shows this 300 as
    // "300.00".
    form->Stop_Button->click();
    form->T_Edit->setText("300");
    form->Save_Button->click();
    form->Start_Button->click();
    for (int i = 0; i < 30; ++i)
        form->Timer1Timer();
    menu.Open(tForm->Chart1->mapToGlobal(tForm->Chart1->rect().center()));
    EXPECT_TRUE(tune->isEnabled());
    menu.Menu()->hide();
    tune->trigger();
    ASSERT_NE(tuning.Window(), nullptr);
    // The window is there at once; the analysis fills it when it is made.
    EXPECT_TRUE(tuning.Window()->isVisible());
    // Ends the wait for the analysis. Before it only the window's presence is checked, because
    // whether the analysis is already made at that moment is a matter of timing.
    tuning.Finish();
    EXPECT_FALSE(tuning.Window()->Session().Analysing());
    EXPECT_TRUE(tuning.Window()->Session().HasStep());
    EXPECT_TRUE(tuning.Window()->Session().Live());
    EXPECT_TRUE(tuning.Window()->Heading->text().contains("300.00"));
}

// The analysis runs on a thread of its own: the window is there at once and says so while the
// analysis is held, a second click does not wait for the first analysis, and the window shows
// the result when it is made. The bounded wait gives up on a held analysis.
TEST_F(TuningWindowTest, theWindowSaysAnalysingWhileTheAnalysisIsHeldThenShowsTheResult) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->Start_Button->click();
    for (int i = 0; i < 30; ++i)
        form->Timer1Timer();
    form->Stop_Button->click();
    form->T_Edit->setText("300");
    form->Save_Button->click();
    form->Start_Button->click();
    for (int i = 0; i < 30; ++i)
        form->Timer1Timer();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<std::size_t> analysedSamples = 0;
    StepTuning tuning(
        form->Timeline(),
        {tForm->Series1->Store(), pidForm->Series1->Store(), pidForm->Series2->Store(),
         pidForm->Series3->Store()},
        services, {}, {},
        [released, &analysedSamples](const RunSamples& samples, std::optional<double> near,
                                     bool live, const TuningOptions& options) {
            released.wait();
            analysedSamples = samples.Size();
            return TuningSession(samples, near, live, options);
        });
    tuning.Open(std::nullopt, nullptr);
    tuning.Open(std::nullopt, nullptr);  // returns though the first analysis is held
    const std::size_t atTheClick = form->Timeline().Size();
    for (int i = 0; i < 20; ++i)  // the sampling goes on while the run is analysed
        form->Timer1Timer();
    TuningWindow* window = tuning.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->ModelLabel->text().startsWith("Analysing"));
    EXPECT_FALSE(tuning.Finish(std::chrono::milliseconds(50)));
    QTest::qWait(30);  // the window's look for the result finds none
    EXPECT_TRUE(window->Session().Analysing());
    EXPECT_FALSE(window->Copy_Button->isEnabled());
    release.set_value();
    ASSERT_TRUE(tuning.Finish(std::chrono::seconds(30)));
    EXPECT_FALSE(window->Session().Analysing());
    EXPECT_EQ(analysedSamples, atTheClick);  // the run as it was at the click
    EXPECT_TRUE(window->Heading->text().contains("300.00"));
    EXPECT_TRUE(window->ModelLabel->text().contains("degrees per output unit"))
        << window->ModelLabel->text().toStdString();
}

// A regulator whose gain fields take another range than the documented 0 to 10000 is set in the
// program's settings; anything that is not such a range leaves the documented one.
TEST(StepTuningGainRange, isReadFromTheSettingsWhereItIsARange) {
    // An end without a value stands for a key that is missing from the settings.
    struct Case {
        std::optional<double> least, most;
        GainRange expected;
    };
    // NaN compares false with everything, so a test for least > most alone would let it through.
    // It is tried at either end.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One bad end gives up the whole pair: NaN with 300 yields 0 to 10000, not 0 to 300. A missing
    // end takes its documented value, so 65535 alone yields 0 to 65535. Also refused are 100000 as
    // too large, 50 to 10 as reversed, and -1 as negative.
    for (const Case& c :
         {Case{std::nullopt, std::nullopt, {0, 10000}}, Case{std::nullopt, 65535, {0, 65535}},
          Case{1, 255, {1, 255}}, Case{std::nullopt, 100000, {0, 10000}}, Case{50, 10, {0, 10000}},
          Case{-1, std::nullopt, {0, 10000}}, Case{nan, 300, {0, 10000}},
          Case{std::nullopt, nan, {0, 10000}}}) {
        FakeSettings settings;
        if (c.least) settings.numbers[StepTuning::kGainLeastKey] = *c.least;
        if (c.most) settings.numbers[StepTuning::kGainMostKey] = *c.most;
        const GainRange range = StepTuning::GainRangeFrom(settings);
        // A failure prints the case's two ends, with -9 for one that was not set.
        EXPECT_EQ(range.least, c.expected.least)
            << c.least.value_or(-9) << " " << c.most.value_or(-9);
        EXPECT_EQ(range.most, c.expected.most)
            << c.least.value_or(-9) << " " << c.most.value_or(-9);
    }
}

}  // namespace
}  // namespace pidterm::test
