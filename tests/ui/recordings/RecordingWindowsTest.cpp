// The graphs' recording entries: "Record runs" switching the recorder and remembered, the
// recordings folder shown, a recording reopened in a pair of read-only windows (or refused with
// a message naming the file and line), and a recorded run laid under the live temperature.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "ChartMenu.h"
#include "FakeSettings.h"
#include "Form1Fixture.h"
#include "GraphChart.h"
#include "RecordingActions.h"
#include "RecordingMarks.h"
#include "RecordingRow.h"
#include "RecordingText.h"
#include "RecordingWindows.h"
#include "ReferenceCurve.h"
#include "SaveFolder.h"
#include "ScriptedFileDialogService.h"
#include "SetPointMarks.h"
#include "StepReportBoxes.h"
#include "StepTuning.h"
#include "StoreGraph.h"
#include "TimelineMarks.h"

namespace pidterm::test {
namespace {

// Recordings are written to a temporary folder with the recorder's own row functions and opened
// through the graphs' context menus, with fakes for the recorder, the folder opener, the settings
// and the file dialogs. A dialog takes its answer from a queue, so the answer has to be pushed
// before the entry is triggered. Dialogs and message boxes end up in one shared event log, from
// which the tests read what the operator was told. The opened windows are then compared with
// numbers worked out from the rows that were written.
class FakeRecorderSwitch final : public RecorderSwitch {
public:
    void SetEnabled(bool enabled) override { on = enabled; }
    bool Enabled() const override { return on; }

    bool on = true;
};

// Notes the folder before it answers, so a refused request is in the list too.
class FakeFolderOpener final : public FolderOpener {
public:
    bool OpenFolder(const QString& folder) override {
        opened.push_back(folder);
        return agrees;
    }

    std::vector<QString> opened;
    bool agrees = true;
};

// Lines of a recording, written as the recorder writes them.
class RunFile {
public:
    RunFile() { text = RecordingRow::kHeader; }

    RunFile& Event(const RunEvent& event) {
        RecordingRow::AppendEvent(text, Next(), RecordingText::FormatEvent(event));
        return *this;
    }
    // Moves the clock without writing a row, which makes a gap between two rows.
    RunFile& Wait(double seconds) {
        m_millis += std::llround(seconds * 1000);
        return *this;
    }
    // The temperature rises by 1 a sample from the given start, and the three constituents run as
    // i, 2i and -i. They begin at 0 again with each call, whatever the first sample number is.
    RunFile& Samples(int count, std::int64_t firstSample, double temperature,
                     const char* setPoint = "60", const char* range = "10") {
        for (int i = 0; i < count; ++i) {
            const RecordedSample sample{firstSample + i, temperature + i, 1.0 * i, 2.0 * i,
                                        -1.0 * i};
            RecordingRow::AppendSample(text, Next(), m_millis, sample, setPoint, range);
        }
        return *this;
    }

    std::string text;

private:
    // Steps 200 ms before it returns, so rows are 0.2 s apart and the first one lies 0.2 s after
    // the base time. Events and samples share this clock.
    RunTime Next() {
        m_millis += 200;
        return {1'797'000'000'000 + m_millis, 60};
    }
    std::int64_t m_millis = 0;
};

// Only the set point and the range (first and eighth) vary; the rest stay equal, so a save between
// two such readings changes those two values alone.
ParamsRead Read(const char* setPoint, const char* range) {
    return {setPoint, "50", "2", "20", "1000", "600", "100", range, "1000", "4"};
}

// A run of 30 samples: 20 at set point 60 ± 10, a SAVE to 80 ± 5, CLEAR (its sample numbers
// begin at 0 again) and 10 more.
std::string ThirtySampleRun() {
    // The text has 36 lines: the header, 30 samples and five events. Temperatures run from 20 to
    // 39 before the CLEAR and from 70 to 79 after it. The text is copied out before the temporary
    // writer goes away.
    return RunFile()
        .Event(RunEvent::Connected("/dev/ttyUSB0", Read("60", "10")))
        .Event(RunEvent::Plain(RunEventKind::Start))
        .Samples(20, 0, 20.0)
        .Event(RunEvent::Save({"80", "5", "50", "2", "20", "1000", "600", "100", "1000"},
                              Read("80", "5")))
        .Event(RunEvent::Plain(RunEventKind::Clear))
        .Samples(10, 0, 70.0, "80", "5")
        .Event(RunEvent::Plain(RunEventKind::Stop))
        .text;
}

// A connected form without live samples, whose two graph menus share one set of recording actions.
// Connecting takes no sample, so the live series stays empty until a test ticks the timer.
class RecordingMenus : public Form1Fixture {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(temp.isValid());
        form = MakeForm();
        form->Connect_Button->click();
        MakeActions();
    }

    // Null stands for the fixture's own recorder, not for having none; a test that wants none
    // builds its own RecordingActions. The new actions set the recorder to the stored choice as
    // they are built, so settings have to be filled in before this call.
    void MakeActions(RecorderSwitch* withRecorder = nullptr) {
        tForm->AttachChartMenu({files, messages, saveFolder});    // drops the menu that refers to
        pidForm->AttachChartMenu({files, messages, saveFolder});  // the actions replaced here
        actions = std::make_unique<RecordingActions>(
            recordingsFolder,
            RecordingActions::Services{files, messages, settings, opener, saveFolder,
                                       withRecorder != nullptr ? withRecorder : &recorder,
                                       [this] { ++switched; }},
            form.get());
        tForm->AttachChartMenu({files, messages, saveFolder, actions.get()});
        pidForm->AttachChartMenu({files, messages, saveFolder, actions.get()});
    }

    // Written without text mode, so line ends stay as they are in `text` on every platform. The
    // file is closed when the function returns, before anyone opens the path.
    QString Write(const char* name, const std::string& text) {
        const QString path = temp.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // Opens `menu` as a right click does and triggers its entry `text`.
    static void Choose(ChartMenu& menu, const char* text) {
        // Opened first, as the operator would, so the entry is judged in the state the open menu
        // shows.
        menu.Open(QPoint(0, 0));
        QAction* action = menu.Action(QString::fromUtf8(text));
        ASSERT_NE(action, nullptr) << text;
        // A disabled action ignores trigger(), which would otherwise surface later as a puzzling
        // mismatch. A failure here leaves this helper but not the calling test.
        ASSERT_TRUE(action->isEnabled()) << text;
        action->trigger();
        menu.Menu()->hide();
    }

    // Chooses "Open recording…" in T_Form's menu and answers the dialog with `path`.
    void OpenThroughMenu(const QString& path) {
        // Queued before the entry is chosen, because the dialog asks for its answer while the
        // action is being triggered.
        files.answers.push_back({path, {}});
        Choose(*tForm->ContextMenu(), "Open recording…");
    }

    // The marker labels T_Form's chart draws.
    QStringList MarkerLabels() const {
        // The labels are those of the last drawing, so the chart is drawn anew first.
        tForm->Chart1->replot();
        QStringList labels;
        for (const TimelineMarks::DrawnLabel& label : tForm->Markers()->DrawnLabels())
            labels << label.text;
        return labels;
    }

    // Picks the message boxes out of the shared log, in order. An entry reads "message:", the
    // text, a slash and the box's title.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const std::string& event : log.events) {
            if (event.starts_with("message:")) boxes.push_back(event);
        }
        return boxes;
    }

    QTemporaryDir temp;
    // Built from `temp`, which has to be declared before it. The folder is not made here, so a
    // test can see the menu entry make it.
    const QString recordingsFolder = temp.filePath(QStringLiteral("data/recordings"));
    ScriptedFileDialogService files{log};
    SaveFolder saveFolder{temp.path()};
    FakeSettings settings;
    FakeRecorderSwitch recorder;
    int switched = 0;  // times "Record runs" said it switched
    FakeFolderOpener opener;
    std::unique_ptr<TForm1> form;
    // Built with the form's pointer, so it is declared after the form and destroyed before it.
    std::unique_ptr<RecordingActions> actions;
};

// Lists the entries in menu order without separators. Hidden entries are included: the
// constituents graph's list has "Tune from this step…", although that entry is not visible there.
QStringList Texts(const ChartMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.Menu()->actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    return texts;
}

TEST_F(RecordingMenus, BothGraphsOfferTheRecordingEntriesAndOnlyTheTemperatureGraphACompare) {
    // The lists are compared in order, so these also fix where the compare entries stand: between
    // "Open recording…" and "Record runs".
    const QStringList common = {"Reset zoom",     "Save image…",         "Export data…",
                                "Cursors",        "Export step report…", "Tune from this step…",
                                "Open recording…"};
    const QStringList last = {"Record runs", "Open recordings folder"};
    const QStringList compare = {"Compare with recording…", "Remove reference"};
    EXPECT_EQ(Texts(*tForm->ContextMenu()), common + compare + last);
    EXPECT_EQ(Texts(*pidForm->ContextMenu()), common + last);

    // Without a recorder (a run opened from the command line) there is nothing to switch.
    RecordingActions noRecorder(recordingsFolder,
                                {files, messages, settings, opener, saveFolder, nullptr});
    pidForm->AttachChartMenu({files, messages, saveFolder, &noRecorder});
    EXPECT_EQ(Texts(*pidForm->ContextMenu()), common + QStringList("Open recordings folder"));
}

TEST_F(RecordingMenus, RecordRunsIsOnByDefaultStartsAsLastChosenAndIsRemembered) {
    const struct {
        const char* name;
        std::optional<bool> stored;
        bool on;
    } rows[] = {{"never chosen", std::nullopt, true},
                {"chosen on", true, true},
                {"chosen off", false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // "Never chosen" needs the key to be absent, not false, so the flags left by the row
        // before are dropped.
        settings.flags.clear();
        if (row.stored) settings.flags[RecordingActions::kRecordRunsKey] = *row.stored;
        FakeRecorderSwitch fresh;
        // Starts the wrong way round, so the row passes only if building the actions really
        // switches the recorder.
        fresh.on = !row.on;
        MakeActions(&fresh);
        EXPECT_EQ(fresh.on, row.on);
        pidForm->ContextMenu()->Open(QPoint(0, 0));
        EXPECT_EQ(pidForm->ContextMenu()->Action("Record runs")->isChecked(), row.on);
        pidForm->ContextMenu()->Menu()->hide();
    }
}

TEST_F(RecordingMenus, RecordRunsSwitchesTheRecorderFromEitherGraphAndBothMenusShowIt) {
    Choose(*tForm->ContextMenu(), "Record runs");  // on by default: now off
    EXPECT_FALSE(recorder.on);
    EXPECT_EQ(switched, 1);  // the notice is shown again after it
    EXPECT_EQ(settings.flags.at(RecordingActions::kRecordRunsKey), false);
    // The entry was chosen in the other graph's menu; opening this one shows that its tick follows
    // the shared state.
    pidForm->ContextMenu()->Open(QPoint(0, 0));
    EXPECT_FALSE(pidForm->ContextMenu()->Action("Record runs")->isChecked());
    pidForm->ContextMenu()->Menu()->hide();

    Choose(*pidForm->ContextMenu(), "Record runs");
    EXPECT_TRUE(recorder.on);
    EXPECT_EQ(switched, 2);
    EXPECT_EQ(settings.flags.at(RecordingActions::kRecordRunsKey), true);
}

TEST_F(RecordingMenus, OpenRecordingsFolderMakesTheFolderAndShowsIt) {
    // The folder does not exist yet: nothing has been recorded in this fixture.
    Choose(*pidForm->ContextMenu(), "Open recordings folder");
    EXPECT_TRUE(QDir(recordingsFolder).exists());
    EXPECT_EQ(opener.opened, std::vector<QString>{recordingsFolder});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecordingMenus, AFolderThatCannotBeMadeOrShownIsReported) {
    // The folder can still be made, so this is the failure of showing it alone.
    opener.agrees = false;
    Choose(*pidForm->ContextMenu(), "Open recordings folder");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"message:Could not show the folder " +
                                                recordingsFolder.toStdString() +
                                                "./Open recordings folder"});

    // Boxes() reads the whole log, so the first message has to go before the next one is counted.
    log.events.clear();
    // A path below a plain file cannot be made into a folder, whatever rights the user running the
    // test has.
    const QString underAFile = Write("file", "x") + QStringLiteral("/recordings");
    RecordingActions blocked(underAFile, {files, messages, settings, opener, saveFolder, nullptr});
    blocked.OpenRecordingsFolder();
    // One box and no more: the folder that could not be made does not lead to a second message
    // about showing it, although the opener still refuses.
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"message:Could not make the folder " +
                                       underAFile.toStdString() + "./Open recordings folder"});
}

TEST_F(RecordingMenus, ARecordingOpensInAPairOfWindowsShowingTheRecordingsOwnPoints) {
    const QString path = Write("2026-12-13_14-05-09_ttyUSB0.csv", ThirtySampleRun());
    OpenThroughMenu(path);

    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "open-dialog:Open recording"), 1);
    // The dialog starts in the recordings folder, even though this file lies elsewhere.
    EXPECT_EQ(files.proposed.back(), recordingsFolder);
    ASSERT_EQ(actions->Opened().size(), 1u);
    const RecordingWindows& opened = *actions->Opened().front();
    TT_Form& t = *opened.Temperature();
    TPID_Form& pid = *opened.Constituents();
    EXPECT_TRUE(t.isVisible() && pid.isVisible());
    EXPECT_EQ(t.windowTitle(), "Temperature - 2026-12-13_14-05-09_ttyUSB0.csv");
    EXPECT_EQ(pid.windowTitle(), "PID constituents - 2026-12-13_14-05-09_ttyUSB0.csv");
    // Label and pen are compared with the live form's, so a reopened run looks like the live
    // graph.
    EXPECT_EQ(t.Label1->text(), tForm->Label1->text());
    EXPECT_EQ(t.Series1->pen().color(), tForm->Series1->pen().color());
    EXPECT_TRUE(Boxes().empty());

    // The recording's stores themselves, not copies; X runs on through the CLEAR.
    EXPECT_EQ(&t.Series1->Store(), &opened.Run().Temperature());
    EXPECT_EQ(&pid.Series3->Store(), &opened.Run().Differential());
    EXPECT_EQ(t.Series1->Store().Size(), 30u);
    // Twenty samples came before the CLEAR, so the last of the ten after it, written as sample 9,
    // lies at 20 + 9 = 29. Its temperature is 70 + 9 = 79.
    EXPECT_EQ(t.Series1->Store().At(29).x, 29.0);
    EXPECT_EQ(t.Series1->Store().At(29).y, 79.0);
    // Point 21 is the second one after the CLEAR, where i is 1 again, so the 2i series gives 2.
    EXPECT_EQ(pid.Series2->Store().At(21).y, 2.0);
    EXPECT_EQ(t.Chart1->xAxis->range(), QCPRange(0, 29));
    // The live graphs are not touched.
    EXPECT_EQ(tForm->Series1->Store().Size(), 0u);
}

// Replayed through the live graphs' timeline: the set point steps, the SAVE's marker and its
// step report as live; the events without a marker of their own keep a named line.
TEST_F(RecordingMenus, TheRunIsDrawnAsTheLiveGraphsDrewIt) {
    OpenThroughMenu(Write("run.csv", ThirtySampleRun()));
    ASSERT_EQ(actions->Opened().size(), 1u);
    const RecordingWindows& opened = *actions->Opened().front();
    TT_Form& t = *opened.Temperature();
    GraphChart& chart = *t.Chart1;
    // Labels and report boxes are filled in by drawing, so they are read after this.
    chart.replot();

    ASSERT_NE(t.References(), nullptr);
    // The SAVE stands between samples 19 and 20, so these are the last point under the old values
    // and the first under the new. The CLEAR right after it does not wipe the earlier step.
    EXPECT_EQ(t.References()->At(19), SetPointReference::Parse("60", "10"));
    EXPECT_EQ(t.References()->At(20), SetPointReference::Parse("80", "5"));
    // Samples 20..79, bands 50..85, and room above the band: at least a tenth of what is shown.
    const QCPRange shown = chart.yAxis->range();
    EXPECT_EQ(shown.lower, 20);
    EXPECT_GE(shown.upper - 85, 0.1 * shown.size());

    QStringList labels;
    for (const TimelineMarks::DrawnLabel& label : t.Markers()->DrawnLabels())
        labels << label.text;
    // The SAVE carries nine values, but the label names just the two that changed. The CLEAR has
    // no label in this list.
    EXPECT_EQ(labels, QStringList{"SET_T 60 \u2192 80, RR 10 \u2192 5"});
    ASSERT_EQ(t.Reports()->DrawnBoxes().size(), 1u);
    EXPECT_TRUE(t.Reports()->DrawnBoxes()[0].lines.first().startsWith("Step 60.0 \u2192 80.0"));
    // The source is a function that may be unset, so it is tested before it is called. The 45
    // characters compared are the report's heading, up to the new set point.
    ASSERT_TRUE(chart.StepReportSource());
    EXPECT_EQ(chart.StepReportSource()().substr(0, 45),
              "Set point change at sample 20: 60.00 -> 80.00");

    const std::vector<RecordingMarks::EventMark> marks = RecordingMarks::EventMarks(opened.Run());
    // Of the five events, START, SAVE and STOP get no mark here. CONNECTED came before any sample
    // and stands at 0; CLEAR stands half way between samples 19 and 20.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].x, 0);
    EXPECT_EQ(marks[0].label, "CONNECTED");
    EXPECT_EQ(marks[1].x, 19.5);
    EXPECT_EQ(marks[1].label, "CLEAR");
}

// A reopened run tunes from its steps too, but its gains are not for the fields of the panel,
// which may talk to another regulator.
TEST_F(RecordingMenus, AReopenedRunTunesFromItsStepWithoutPuttingGainsInTheFields) {
    OpenThroughMenu(Write("run.csv", ThirtySampleRun()));
    ASSERT_EQ(actions->Opened().size(), 1u);
    const RecordingWindows& opened = *actions->Opened().front();
    ChartMenu& menu = *opened.Temperature()->ContextMenu();
    QAction* tune = menu.Action(QStringLiteral("Tune from this step…"));
    ASSERT_NE(tune, nullptr);
    // The entry's state is read after the menu has been opened over the chart; fetching the action
    // alone does not open it.
    menu.Open(opened.Temperature()->Chart1->mapToGlobal(QPoint(0, 0)));
    menu.Menu()->hide();
    EXPECT_TRUE(tune->isVisible());
    EXPECT_TRUE(tune->isEnabled());
    // The entry exists in this menu too, so it is checked for being hidden, not for being absent.
    EXPECT_FALSE(opened.Constituents()->ContextMenu()->Action(tune->text())->isVisible());
    tune->trigger();
    opened.Tuning().Finish();
    const TuningWindow* window = opened.Tuning().Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Session().HasStep());
    EXPECT_FALSE(window->Session().Live());
    EXPECT_TRUE(window->Heading->text().startsWith("Step 60.00 \u2192 80.00"));
    // Asked relative to the window, so the answer is about the button itself and does not depend
    // on whether the window is on screen.
    EXPECT_FALSE(window->PutInFields_Button->isVisibleTo(window));
}

// The readout gives the recorded time since the first sample, the pause included.
TEST_F(RecordingMenus, TheReadoutCountsAPauseInTheRecordedTime) {
    OpenThroughMenu(
        Write("paused.csv", RunFile()
                                .Event(RunEvent::Connected("/dev/ttyUSB0", Read("60", "10")))
                                .Event(RunEvent::Plain(RunEventKind::Start))
                                .Samples(10, 0, 20.0)
                                .Event(RunEvent::Plain(RunEventKind::Stop))
                                .Wait(90)
                                .Event(RunEvent::Plain(RunEventKind::Start))
                                .Samples(5, 10, 30.0)
                                .text));
    ASSERT_EQ(actions->Opened().size(), 1u);
    GraphChart& chart = *actions->Opened().front()->Temperature()->Chart1;
    chart.replot();
    // The pixel column of sample 12 at half the plot's height, away from the plot's edges.
    const QPoint at(int(std::lround(chart.xAxis->coordToPixel(12))),
                    chart.axisRect()->center().y());
    // A plain move with no button held, so it reads the chart without starting a drag.
    QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&chart, &move);
    // A row every 200 ms: sample 0 at 0.6 s, sample 9 at 2.4 s, STOP at 2.6 s, START 90 s on, and
    // sample 10 at 93.0 s: sample 12 is 92.8 s after sample 0.
    const auto* readout = chart.findChild<QLabel*>(QStringLiteral("Readout"));
    ASSERT_NE(readout, nullptr);
    // Sample 12 is the third after the pause, which began at 30, so it reads 32.
    EXPECT_EQ(readout->text(), "Sample 12\n92.8 s\nTemperature: 32.00");
}

TEST_F(RecordingMenus, AFileThatIsNoRunIsRefusedWithAMessageNamingItAndItsLine) {
    // An empty file has no line to blame, so its message names none; the foreign file fails at its
    // very first line.
    const struct {
        const char* name;
        std::string text;
        std::string message;  // after the path
    } rows[] = {
        {"empty.csv", "", " is empty: it holds no recording."},
        {"foreign.csv", "a,b,c\n1,2,3\n", ", line 1: not a recording"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the dialog and message of the row before, so that one box can be expected.
        log.events.clear();
        const QString path = Write(row.name, row.text);
        OpenThroughMenu(path);
        EXPECT_TRUE(actions->Opened().empty());
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        // Just the start and the title are fixed; the wording between them may change without
        // breaking this test.
        EXPECT_TRUE(boxes[0].starts_with("message:" + path.toStdString() + row.message))
            << boxes[0];
        EXPECT_TRUE(boxes[0].ends_with("/Open recording"));
    }
    log.events.clear();
    // The dialog hands back a path that was never written, so the failure comes from reading the
    // file and not from its contents.
    OpenThroughMenu(temp.filePath(QStringLiteral("missing.csv")));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].starts_with("message:Cannot read ")) << Boxes()[0];
}

TEST_F(RecordingMenus, ATornLastLineOpensTheRunWithoutItAndSaysSo) {
    std::string text = ThirtySampleRun();
    text += "2026-12-13T14:05:09.182+01:00,0.1";  // a row cut in half, as while it is written
    const QString path = Write("torn.csv", text);
    OpenThroughMenu(path);
    ASSERT_EQ(actions->Opened().size(), 1u);
    // The thirty whole samples are kept; only the cut row is left out.
    EXPECT_EQ(actions->Opened().front()->Temperature()->Series1->Store().Size(), 30u);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("message:" + path.toStdString() +
                                     ", line 37: the last line "
                                     "is incomplete"))
        << boxes[0];
}

TEST_F(RecordingMenus, ThePairIsLetGoOnceBothWindowsAreClosed) {
    const QString path = Write("run.csv", ThirtySampleRun());
    OpenThroughMenu(path);
    // Opening the same file again makes a second pair and does not bring the first one forward.
    OpenThroughMenu(path);
    ASSERT_EQ(actions->Opened().size(), 2u);
    const RecordingWindows* first = actions->Opened().front().get();
    // The second pair is placed apart from the first, so it does not cover it exactly.
    EXPECT_NE(first->Temperature()->pos(), actions->Opened().back()->Temperature()->pos());

    // Sends the close event to the native window's handle, the way the platform reports a click on
    // the close button. Pending events are handled before it returns, so the counts below are read
    // after any work the closing has queued.
    const auto close = [](QWidget* window) {
        QCloseEvent event;
        QCoreApplication::sendEvent(window->windowHandle(), &event);
        QCoreApplication::processEvents();
    };
    close(first->Temperature());
    // One window of the pair is still open, so the pair has to stay alive.
    EXPECT_EQ(actions->Opened().size(), 2u);
    close(first->Constituents());
    ASSERT_EQ(actions->Opened().size(), 1u);
    // The first pair is gone by now, so its pointer serves as an address to compare and is not
    // followed any more.
    EXPECT_NE(actions->Opened().front().get(), first);
}

TEST_F(RecordingMenus, AComparedRunLiesUnderTheLiveCurveFromXZeroUntilRemoved) {
    regulator.samples = {"21 8 1 2 3 ", "22 8 1 2 3 ", "23 8 1 2 3 "};
    form->T_CheckBox->setChecked(true);
    for (int i = 0; i < 3; ++i)
        form->Timer1Timer();
    // Copies of the points, taken before the comparison, so a later change to the live series
    // would show.
    const std::vector<SeriesStore::Point> live = {tForm->Series1->Store().At(0),
                                                  tForm->Series1->Store().At(1),
                                                  tForm->Series1->Store().At(2)};
    ChartMenu& menu = *tForm->ContextMenu();
    menu.Open(QPoint(0, 0));
    // With nothing to compare yet, there is nothing to remove.
    EXPECT_FALSE(menu.Action("Remove reference")->isEnabled());
    menu.Menu()->hide();

    const QString path = Write("before.csv", ThirtySampleRun());
    files.answers.push_back({path, {}});
    Choose(menu, "Compare with recording…");
    EXPECT_EQ(log.events.back(), "open-dialog:Compare with recording");
    // Kept as a reference through the CLEAR and the removal below, so each check sees the curve's
    // present state.
    const ReferenceCurve& curve = tForm->Comparison();
    ASSERT_TRUE(curve.Shown());
    EXPECT_EQ(curve.Name(), "before.csv");
    EXPECT_TRUE(curve.Graph().visible());
    EXPECT_EQ(curve.Graph().Store().Size(), 30u);
    EXPECT_EQ(curve.Graph().Store().At(0).x, 0.0);
    EXPECT_EQ(curve.Graph().Store().At(0).y, 20.0);
    // A lower layer is painted earlier, which puts the reference beneath the live curve.
    EXPECT_LT(curve.Graph().layer()->index(), tForm->Series1->layer()->index());
    EXPECT_EQ(MarkerLabels(), QStringList{"reference: before.csv"});  // where its X = 0 is
    // Its values beside the live points (21.5 to 23.5 at X 0 to 2) widen the view (20 to 22)
    // below the live points and the set point band.
    tForm->Chart1->PointsChanged();
    EXPECT_EQ(tForm->Chart1->yAxis->range().lower, 20);
    // Not one of the chart's series: neither exported nor read out; the live points as they were.
    EXPECT_EQ(tForm->Chart1->Series(), std::vector<StoreGraph*>{tForm->Series1});
    ASSERT_EQ(tForm->Series1->Store().Size(), 3u);
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(tForm->Series1->Store().At(i).x, live[i].x);
        EXPECT_EQ(tForm->Series1->Store().At(i).y, live[i].y);
    }

    form->Clear_Button->click();  // the new run starts against the reference's start again
    // A tick after the CLEAR gives the new run its first point, at the start of the X axis, while
    // the reference stays in place.
    form->Timer1Timer();
    EXPECT_TRUE(curve.Shown());
    EXPECT_EQ(tForm->Series1->Store().Size(), 1u);

    Choose(menu, "Remove reference");
    EXPECT_TRUE(MarkerLabels().isEmpty());
    EXPECT_FALSE(curve.Shown());
    EXPECT_FALSE(curve.Graph().visible());
    // Removing empties the curve's store as well as hiding it, so its old points cannot go on
    // widening the view.
    EXPECT_EQ(curve.Graph().Store().Size(), 0u);
    menu.Open(QPoint(0, 0));
    EXPECT_FALSE(menu.Action("Remove reference")->isEnabled());
    menu.Menu()->hide();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecordingMenus, ABadFileToCompareWithIsReportedAndLeavesTheGraphAsItWas) {
    files.answers.push_back({Write("empty.csv", ""), {}});
    Choose(*tForm->ContextMenu(), "Compare with recording…");
    // No reference was shown before, so a refused file must leave it that way.
    EXPECT_FALSE(tForm->Comparison().Shown());
    ASSERT_EQ(Boxes().size(), 1u);
    // The reason reads as it does for "Open recording…", but the title names the entry that was
    // chosen.
    EXPECT_TRUE(Boxes()[0].ends_with("is empty: it holds no recording./Compare with recording"));
}

}  // namespace
}  // namespace pidterm::test
