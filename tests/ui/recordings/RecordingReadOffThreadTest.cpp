// A recording is read and replayed off the window's thread: while a slow disk holds the read,
// Timer1 goes on sampling the live run; the windows open once the read is done, and Cancel in
// the progress dialog leaves nothing behind. "Alarms…" on a reopened run marks where limits
// tried on it would have raised their alarms.

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "FakeSettings.h"
#include "Form1Fixture.h"
#include "GraphChart.h"
#include "HoldLatch.h"
#include "RecordingActions.h"
#include "RecordingRow.h"
#include "RecordingText.h"
#include "RecordingWindows.h"
#include "SaveFolder.h"
#include "ScriptedFileDialogService.h"
#include "ShownProgress.h"
#include "StoreGraph.h"
#include "TriedAlarms.h"

namespace pidterm::test {
namespace {

// The system's files, whose reads wait at their first block until the test lets them go.
class HeldFiles final : public RecordingFileSystem {
public:
    std::string MakeFolder(const std::string& folder) override {
        return m_system->MakeFolder(folder);
    }
    Created CreateNew(const std::string& folder, const std::string& name) override {
        return m_system->CreateNew(folder, name);
    }
    Opened OpenToRead(const std::string& path) override {
        Opened opened = m_system->OpenToRead(path);
        if (opened.source) opened.source = std::make_unique<Held>(*this, std::move(opened.source));
        return opened;
    }

    void Release() { m_latch.Release(); }
    /// The next read waits again.
    void Hold() { m_latch.Hold(); }
    bool Holding() { return m_latch.Holding(); }

private:
    class Held final : public RecordingSource {
    public:
        Held(HeldFiles& files, std::unique_ptr<RecordingSource> source)
            : m_files(files), m_source(std::move(source)) {}
        std::size_t Read(char* into, std::size_t size, std::string& error) override {
            m_files.m_latch.Wait();
            return m_source->Read(into, size, error);
        }

    private:
        HeldFiles& m_files;
        std::unique_ptr<RecordingSource> m_source;
    };

    std::unique_ptr<RecordingFileSystem> m_system = MakeSystemRecordingFileSystem();
    HoldLatch m_latch;
};

// A run whose temperature climbs a tenth of a degree a sample from 50, 200 ms apart: above
// 55.25 first at sample 53.
std::string ClimbingRun(int samples) {
    std::string text(RecordingRow::kHeader);
    const RunTime start{1'797'000'000'000, 60};
    RecordingRow::AppendEvent(text, start, "START");
    for (int i = 0; i < samples; ++i) {
        const std::int64_t millis = 200 * (i + 1);
        RecordingRow::AppendSample(text, {start.unixMillis + millis, 60}, millis,
                                   {i, 50 + 0.1 * i, 0, 0, 0}, "60", "10");
    }
    return text;
}

class RecordingReadOffThread : public Form1Fixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        form = MakeForm();
        actions = std::make_unique<RecordingActions>(
            temp.path(),
            RecordingActions::Services{
                files, messages, settings, opener, saveFolder, nullptr, {}, {}, alarms, held},
            form.get());
    }

    QString Write(const std::string& text) {
        const QString path = temp.filePath(QStringLiteral("run.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // Connects and starts sampling: Timer1 ticks every 200 ms from now on.
    void Sample() {
        form->Connect_Button->click();
        form->Start_Button->click();
        ASSERT_TRUE(form->Timer1->isActive());
    }

    std::size_t LivePoints() const { return tForm->Series1->Store().Size(); }

    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const std::string& event : log.events)
            if (event.starts_with("message:")) boxes.push_back(event);
        return boxes;
    }

    QTemporaryDir temp;
    ScriptedFileDialogService files{log};
    SaveFolder saveFolder{temp.path()};
    FakeSettings settings;
    class : public FolderOpener {
        bool OpenFolder(const QString&) override { return true; }
    } opener;
    std::shared_ptr<HeldFiles> held = std::make_shared<HeldFiles>();
    AlarmSettings live;  // the live run's, as remembered
    std::optional<AlarmSettings> answer;
    std::vector<AlarmSettings> asked;  // where each "Alarms…" started
    TriedAlarms::Services alarms{[this](const AlarmSettings& start, QWidget*) {
                                     asked.push_back(start);
                                     return answer;
                                 },
                                 [this] { return live; }};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<RecordingActions> actions;
};

TEST_F(RecordingReadOffThread, SamplingGoesOnWhileTheReadIsHeldAndTheWindowsOpenOnceItEnds) {
    const QString path = Write(ClimbingRun(100));
    Sample();
    std::size_t pointsWhileHeld = 0;
    // Each tick after Timer1's own: two samples taken while the read waits, then it goes on.
    QObject::connect(form->Timer1, &QTimer::timeout, [&] {
        if (!held->Holding()) return;
        pointsWhileHeld = LivePoints();
        if (pointsWhileHeld >= 2) held->Release();
    });

    EXPECT_TRUE(actions->OpenFile(path));
    EXPECT_GE(pointsWhileHeld, 2u) << "Timer1 stood still while the recording was read";
    ASSERT_EQ(actions->Opened().size(), 1u);
    const RecordingWindows& opened = *actions->Opened().front();
    EXPECT_TRUE(opened.Temperature()->isVisible() && opened.Constituents()->isVisible());
    EXPECT_EQ(opened.Temperature()->Series1->Store().Size(), 100u);
    EXPECT_EQ(opened.Timeline().Size(), 100u);
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecordingReadOffThread, CancelInTheProgressDialogOpensNothingAndSaysNothing) {
    const QString path = Write(ClimbingRun(100));
    Sample();
    const QWidgetList before = QApplication::topLevelWidgets();
    bool cancelled = false;
    QObject::connect(form->Timer1, &QTimer::timeout, [&] {
        QProgressDialog* progress = ShownProgress();
        if (progress == nullptr || cancelled) return;
        EXPECT_EQ(progress->labelText(), "Reading run.csv…");
        ClickCancel(*progress, "Open recording");
        cancelled = true;
    });

    EXPECT_FALSE(actions->OpenFile(path));
    held->Release();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(actions->Opened().empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ShownProgress(), nullptr);
    QCoreApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            EXPECT_TRUE(before.contains(widget)) << widget->objectName().toStdString();
        }
    }
    EXPECT_TRUE(form->Timer1->isActive()) << "the live run samples on";
}

TEST_F(RecordingReadOffThread, ATornFileIsStillSaidOnceTheReadIsDone) {
    std::string torn = ClimbingRun(10);
    torn.pop_back();
    held->Release();
    EXPECT_TRUE(actions->OpenFile(Write(torn)));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("line 12: the last line is incomplete"), std::string::npos) << boxes[0];
}

// The read handles the window's events, a close among them: a pair closed meanwhile, whose menu
// began the read, is destroyed only once that menu's entry has returned.
TEST_F(RecordingReadOffThread, APairClosedWhileItsMenuOpensAnotherGoesOnceTheReadIsDone) {
    const QString path = Write(ClimbingRun(100));
    held->Release();
    ASSERT_TRUE(actions->OpenFile(path));
    RecordingWindows* first = actions->Opened().front().get();
    Sample();
    held->Hold();
    bool closed = false;
    QObject::connect(form->Timer1, &QTimer::timeout, [&] {
        if (!held->Holding() || closed) return;
        first->Temperature()->close();
        first->Constituents()->close();
        closed = true;
        QCoreApplication::processEvents();  // what the close queued, delivered during the read
        EXPECT_EQ(actions->Opened().size(), 1u) << "destroyed under its own menu";
        held->Release();
    });
    files.answers.push_back({path, {}});
    ChartMenu& menu = *first->Temperature()->ContextMenu();
    menu.Open(QPoint(0, 0));
    menu.Action(QStringLiteral("Open recording…"))->trigger();

    EXPECT_TRUE(closed);
    QCoreApplication::processEvents();
    ASSERT_EQ(actions->Opened().size(), 1u);
    EXPECT_NE(actions->Opened().front().get(), first);
}

TEST_F(RecordingReadOffThread, AlarmsTriedOnAReopenedRunAreMarkedWhereTheyWouldHaveBeenRaised) {
    held->Release();
    live.above = {true, 90};
    ASSERT_TRUE(actions->OpenFile(Write(ClimbingRun(100))));
    RecordingWindows& opened = *actions->Opened().front();
    ChartMenu& menu = *opened.Temperature()->ContextMenu();
    menu.Open(QPoint(0, 0));
    QAction* entry = menu.Action(QStringLiteral("Alarms…"));
    ASSERT_NE(entry, nullptr);
    menu.Menu()->hide();

    const struct {
        double limit;
        std::vector<double> marked;
        const char* listed;
    } rows[] = {
        {55.25, {53.5}, "raised  Temperature above 55.25 °C  (55.3)"},
        {59.85, {99.5}, "raised  Temperature above 59.85 °C  (59.9)"},  // the last sample
        {60, {}, "would have raised nothing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.limit);
        log.events.clear();
        answer = live;
        answer->above = {true, row.limit};
        entry->trigger();
        EXPECT_EQ(opened.Alarms().MarkedX(), row.marked);
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(row.listed), std::string::npos) << boxes[0];
    }
    // The first try started from the live run's alarms, each next one from the last tried.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], live);
    EXPECT_EQ(asked[1].above.limit, 55.25);
    EXPECT_EQ(asked[2].above.limit, 59.85);
}

}  // namespace
}  // namespace pidterm::test
