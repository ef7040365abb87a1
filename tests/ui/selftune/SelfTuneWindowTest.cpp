// "Tune…" offscreen: the settings' defaults and plan, the session started and fed from the event
// loop, each way of stopping it through the window (Stop, closing, EXIT) restoring the values in
// force before it with one save, and the report exported and written beside the recording.

#include "SelfTuneWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

#include "EventLog.h"
#include "RecordingMessageService.h"
#include "ScriptedFileDialogService.h"
#include "TempFolder.h"

namespace pidterm::test {
namespace {

// The live run as the window sees it: the regulator's last read, a clock the test moves, the
// samples it takes, and each save acknowledged as sent. A save may run `duringSave`, as a real
// one passes events.
class FakeFeed final : public SelfTuneFeed {
public:
    ParamsRead read{"60", "42", "2", "10", "1000", "600", "100", "30", "1000", "4"};
    double now = 1000;
    double noise = 0.05;
    bool sampling = false;
    std::vector<FieldTexts> saves;
    std::vector<std::string> marks;
    std::function<void()> duringSave;

    // One sample 0.2 s after the last, announced as the panel's watcher announces it.
    void Take(double temperature) {
        now += 0.2;
        m_samples.push_back({now, temperature, 0, 0, 0});
        if (m_pending) m_pending();
    }

    std::optional<ParamsRead> InForce() const override { return read; }
    double Now() const override { return now; }
    double NoiseBand() const override { return noise; }
    void StartSampling() override { sampling = true; }
    void SetPending(std::function<void()> pending) override { m_pending = std::move(pending); }
    void Deliver(SelfTuneSession& session) override {
        const std::deque<SessionSample> samples = std::exchange(m_samples, {});
        for (const SessionSample& sample : samples)
            session.Sample(sample);
    }
    void Discard() override { m_samples.clear(); }
    SaveOutcome Save(const FieldTexts& texts) override {
        saves.push_back(texts);
        if (duringSave) duringSave();
        for (std::size_t i = 0; i < texts.size(); ++i)
            read[i] = texts[i];
        return {SaveOutcome::Kind::Acknowledged, read, now};
    }
    void Mark(SelfTunePhase phase, const std::string&) override {
        marks.push_back(SelfTunePhaseName(phase));
    }

private:
    std::function<void()> m_pending;
    std::deque<SessionSample> m_samples;
};

class SelfTuneWindowTest : public testing::Test {
protected:
    SelfTuneWindowTest() : window(services()) {}

    SelfTuneWindow::Services services() {
        SelfTuneWindow::Services s{feed, dialogs, messages, folder};
        s.recordingPath = [this] { return recording; };
        return s;
    }

    // Samples at `temperature` for `seconds`, handed on by the event loop.
    void Samples(double seconds, double temperature) {
        for (int i = 0; i < static_cast<int>(seconds / 0.2); ++i)
            feed.Take(temperature);
        QCoreApplication::processEvents();
    }
    // Started, at rest for the steadiness test's window: the step's set point is saved.
    void StartedAndStepped() {
        window.Start_Button->click();
        ASSERT_TRUE(window.Running());
        Samples(kRestWindow + 10, 60);
        ASSERT_EQ(window.Session()->Phase(), SelfTunePhase::Step);
        ASSERT_EQ(feed.saves.size(), 1u);
    }

    EventLog log;
    FakeFeed feed;
    ScriptedFileDialogService dialogs{log};
    RecordingMessageService messages{log};
    SaveFolder folder{QString()};
    TempFolder temp;
    std::string recording;
    SelfTuneWindow window;
};

TEST_F(SelfTuneWindowTest, TheSettingsStartAtTheSetPointInForceWithThePlanAndItsSaves) {
    EXPECT_EQ(window.Working->value(), 60);
    EXPECT_EQ(window.Step->value(), 6);
    EXPECT_DOUBLE_EQ(window.Highest->value(), 72);
    EXPECT_EQ(window.Longest->value(), 60);
    EXPECT_EQ(window.Goal->currentText(), QStringLiteral("At most 5 %"));
    EXPECT_TRUE(window.TryGains->isChecked());
    EXPECT_TRUE(window.Plan->text().contains(QStringLiteral("At most 4 saves")));
    EXPECT_TRUE(window.Plan->text().contains(QStringLiteral("\"Stop the session\" restores")));
    EXPECT_TRUE(window.Start_Button->isEnabled());
    EXPECT_FALSE(window.Stop_Button->isEnabled());
}

TEST_F(SelfTuneWindowTest, TheHighestAllowedFollowsTheStepUntilTheOperatorTypesOne) {
    window.Step->setValue(8);
    EXPECT_DOUBLE_EQ(window.Highest->value(), 76);
    window.Highest->setValue(70);
    window.Step->setValue(4);
    EXPECT_DOUBLE_EQ(window.Highest->value(), 70);
    EXPECT_DOUBLE_EQ(window.Chosen().highest, 70);
}

TEST_F(SelfTuneWindowTest, SettingsTheSessionRefusesKeepStartOffAndSayWhy) {
    window.Working->setValue(55);  // not the set point in force
    EXPECT_FALSE(window.Start_Button->isEnabled());
    EXPECT_TRUE(window.Problem->text().contains(QStringLiteral("set point in force")));
    window.Working->setValue(60);
    window.Highest->setValue(65);  // the step's 66 would be above it
    EXPECT_FALSE(window.Start_Button->isEnabled());
    window.Highest->setValue(80);
    EXPECT_TRUE(window.Start_Button->isEnabled());
    EXPECT_TRUE(window.Problem->text().isEmpty());
}

TEST_F(SelfTuneWindowTest, StartStartsSamplingAndTheSamplesComeFromTheEventLoop) {
    window.Start_Button->click();
    EXPECT_TRUE(feed.sampling);
    EXPECT_FALSE(window.findChild<QGroupBox*>(QStringLiteral("Settings"))->isEnabled());
    for (int i = 0; i < static_cast<int>((kRestWindow + 10) / 0.2); ++i)
        feed.Take(60);
    EXPECT_TRUE(feed.saves.empty());  // not from inside the panel's tick
    QCoreApplication::processEvents();
    ASSERT_EQ(feed.saves.size(), 1u);
    EXPECT_EQ(feed.saves[0][0], "66");
    EXPECT_EQ(feed.saves[0][1], "42");
    EXPECT_EQ(window.PhaseText->text(), PhaseTitle(SelfTunePhase::Step));
}

// At rest there is nothing to report yet; once stepped, or stopped, there is.
TEST_F(SelfTuneWindowTest, AtRestTheSteadinessFiguresAreShownAndThereIsNoReportYet) {
    window.Start_Button->click();
    Samples(30, 60);
    EXPECT_TRUE(window.RestText->text().startsWith(QStringLiteral("Steadiness over 30 of 120 s")))
        << window.RestText->text().toStdString();
    EXPECT_FALSE(window.Export_Button->isEnabled());
    window.Stop_Button->click();
    EXPECT_TRUE(window.Export_Button->isEnabled());
}

// Each way the window stops a session that has saved: one more save, the values before.
struct StopRow {
    const char* name;
    std::function<void(SelfTuneWindow&)> stop;
    SelfTuneStop reason;
};

class SelfTuneWindowStop : public SelfTuneWindowTest,
                           public testing::WithParamInterface<StopRow> {};

TEST_P(SelfTuneWindowStop, RestoresTheValuesInForceBeforeWithOneSave) {
    StartedAndStepped();
    GetParam().stop(window);
    ASSERT_EQ(feed.saves.size(), 2u);
    EXPECT_EQ(feed.saves[1], FieldTextsOf(ParamsRead{"60", "42", "2", "10", "1000", "600", "100",
                                                     "30", "1000", "4"}));
    EXPECT_EQ(window.Session()->Phase(), SelfTunePhase::Aborted);
    EXPECT_EQ(window.Session()->Summary().stop, GetParam().reason);
    EXPECT_TRUE(window.Session()->Summary().restored);
    EXPECT_FALSE(window.Stop_Button->isEnabled());
    // Nothing more is sent, whatever comes after.
    Samples(5, 90);
    window.StopForExit();
    EXPECT_EQ(feed.saves.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SelfTuneWindowStop,
    testing::Values(
        StopRow{"StopTheSession", [](SelfTuneWindow& w) { w.Stop_Button->click(); },
                SelfTuneStop::Operator},
        StopRow{"WindowClosed", [](SelfTuneWindow& w) { w.close(); }, SelfTuneStop::WindowClosed},
        StopRow{"Exit", [](SelfTuneWindow& w) { w.StopForExit(); }, SelfTuneStop::Exit}),
    [](const testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

TEST_F(SelfTuneWindowTest, ClosingBeforeAnySaveSendsNothing) {
    window.Start_Button->click();
    Samples(10, 60);
    window.close();
    EXPECT_TRUE(feed.saves.empty());
    EXPECT_EQ(window.Session()->Summary().stop, SelfTuneStop::WindowClosed);
}

TEST_F(SelfTuneWindowTest, TooHotIsShownAsStoppedWithTheValuesRestored) {
    StartedAndStepped();
    Samples(2, 80);  // above the highest allowed, 72
    EXPECT_EQ(window.Session()->Summary().stop, SelfTuneStop::TooHot);
    EXPECT_EQ(feed.saves.size(), 2u);
    EXPECT_EQ(window.PhaseText->text(), PhaseTitle(SelfTunePhase::Aborted));
    EXPECT_TRUE(window.SummaryText->toPlainText().contains(QStringLiteral("restored")));
}

TEST_F(SelfTuneWindowTest, TheTimeLimitIsJudgedBetweenSamplesToo) {
    window.Longest->setValue(1);
    window.Start_Button->click();
    feed.now += 61;  // no sample meanwhile: a silent minute
    window.TickSecond();
    EXPECT_EQ(window.Session()->Summary().stop, SelfTuneStop::TimeUp);
}

// A save passes events: a sample, the second's tick and a close that come meanwhile never enter
// the session while it is inside the save.
TEST_F(SelfTuneWindowTest, NothingEntersTheSessionWhileItsSaveRuns) {
    window.Start_Button->click();
    int duringSaves = 0;
    feed.duringSave = [&] {
        ++duringSaves;
        feed.Take(60);
        window.TickSecond();
        window.Deliver();
        window.Stop_Button->click();
    };
    Samples(kRestWindow + 10, 60);
    EXPECT_EQ(duringSaves, 1);
    EXPECT_EQ(window.Session()->Phase(), SelfTunePhase::Step);
    // The sample that came during the save was handed on after it.
    EXPECT_EQ(window.Session()->Run().Size(),
              static_cast<std::size_t>((kRestWindow + 10) / 0.2) + 1);
}

TEST_F(SelfTuneWindowTest, AtTheEndTheReportIsWrittenBesideTheRecording) {
    recording = (temp.Path() / "2027-01-03 COM1.csv").string();
    StartedAndStepped();
    window.Stop_Button->click();
    // On a thread of its own: the window waits for nothing.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !window.WritingReport(); }, SelfTuneWindow::kReportWaitMs));
    ASSERT_EQ(window.WrittenReports().size(), 2);
    const std::filesystem::path pdf = temp.Path() / "2027-01-03 COM1 tuning.pdf";
    const std::filesystem::path txt = temp.Path() / "2027-01-03 COM1 tuning.txt";
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    QFile text(QString::fromStdString(txt.string()));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("Aborted: stopped by the operator."));
    // As the system writes paths.
    EXPECT_TRUE(window.SummaryText->toPlainText().contains(
        QDir::toNativeSeparators(QString::fromStdString(pdf.string()))));
}

TEST_F(SelfTuneWindowTest, AReportThatCannotBeWrittenBesideTheRecordingIsToldInABox) {
    recording = (temp.Path() / "gone" / "run.csv").string();
    StartedAndStepped();
    window.Stop_Button->click();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !window.WritingReport(); }, SelfTuneWindow::kReportWaitMs));
    EXPECT_TRUE(window.WrittenReports().isEmpty());
    EXPECT_EQ(std::count_if(log.events.begin(), log.events.end(),
                            [](const std::string& e) {
                                return e.starts_with("message:Cannot write") &&
                                       e.ends_with("/Tuning session");
                            }),
              2);
}

TEST_F(SelfTuneWindowTest, ExitWaitsForTheReportBesideTheRecording) {
    recording = (temp.Path() / "run.csv").string();
    StartedAndStepped();
    window.StopForExit();
    EXPECT_FALSE(window.WritingReport());
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "run tuning.pdf"));
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "run tuning.txt"));
}

TEST_F(SelfTuneWindowTest, WithoutARecordingTheSummarySaysNoReportWasWritten) {
    StartedAndStepped();
    window.Stop_Button->click();
    EXPECT_TRUE(window.WrittenReports().isEmpty());
    EXPECT_TRUE(window.SummaryText->toPlainText().contains(QStringLiteral("not written")));
}

struct ExportRow {
    const char* name;
    const char* file;
    const char* filter;
    const char* written;  // the file that must be there
};

class SelfTuneWindowExport : public SelfTuneWindowTest,
                             public testing::WithParamInterface<ExportRow> {};

TEST_P(SelfTuneWindowExport, WritesThePageOrTheTextByTheNameOrTheFilter) {
    StartedAndStepped();
    const ExportRow& row = GetParam();
    dialogs.answers.push_back(
        {QString::fromStdString((temp.Path() / row.file).string()), QString::fromUtf8(row.filter)});
    window.Export_Button->click();
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / row.written));
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "save-dialog:Export report"), 1);
    EXPECT_TRUE(std::none_of(log.events.begin(), log.events.end(),
                             [](const std::string& e) { return e.starts_with("message:"); }));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SelfTuneWindowExport,
    testing::Values(ExportRow{"PdfByName", "r.pdf", "Text (*.txt)", "r.pdf"},
                    ExportRow{"TextByName", "r.txt", "PDF page (*.pdf)", "r.txt"},
                    ExportRow{"PdfByFilter", "r", "PDF page (*.pdf)", "r.pdf"},
                    ExportRow{"TextByFilter", "r", "Text (*.txt)", "r.txt"}),
    [](const testing::TestParamInfo<ExportRow>& info) { return std::string(info.param.name); });

TEST_F(SelfTuneWindowTest, AnExportThatCannotBeWrittenIsToldInABox) {
    StartedAndStepped();
    dialogs.answers.push_back(
        {QString::fromStdString((temp.Path() / "missing" / "r.txt").string()), {}});
    window.Export_Button->click();
    EXPECT_TRUE(std::any_of(log.events.begin(), log.events.end(), [](const std::string& e) {
        return e.starts_with("message:Cannot write") && e.ends_with("/Tuning session");
    }));
}

}  // namespace
}  // namespace pidterm::test
