// The runs' window offscreen on a temporary folder: the steps listed as the scan finds them, the
// unreadable recording as its reason, sorting and filtering, a double click opening the run at
// its step with the figures of its boxes, and two steps compared and exported; a comparison's
// recordings read off the window's thread, with Cancel.

#include <gtest/gtest.h>

#include <qcustomplot.h>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <mutex>

#include "EventLog.h"
#include "FakeSettings.h"
#include "GraphChart.h"
#include "HoldLatch.h"
#include "RecordingActions.h"
#include "RecordingMessageService.h"
#include "RecordingWindows.h"
#include "RunsModel.h"
#include "RunsWindow.h"
#include "SaveFolder.h"
#include "ScriptedFileDialogService.h"
#include "ShownProgress.h"
#include "StepCompareWindow.h"
#include "StepRecording.h"
#include "Unit2.h"

namespace pidterm::test {
namespace {

// Writes recordings into a temporary folder, lets a real RunsWindow scan them, and checks the
// table, the opened run and the comparisons against what was written. SetUp only writes files; a
// test calls Open, which creates the window and waits for its scan, and then finds rows by
// recording and step number. The window reaches the disk through CountingRunsFiles, which counts
// opens and, once given a latch, holds reads back so that timer events can be observed in the
// middle of a comparison. Scripted dialogs and messages write to one event log, so comparing that
// log also shows that no message appeared.
class NoFolderOpener final : public FolderOpener {
public:
    bool OpenFolder(const QString&) override { return false; }
};

// A recording's read that waits at its first block until the test lets it go.
class LatchedSource final : public RecordingSource {
public:
    // Takes over the real source but shares the latch, which therefore lives as long as a read
    // still waiting on it.
    LatchedSource(std::shared_ptr<HoldLatch> latch, std::unique_ptr<RecordingSource> source)
        : m_latch(std::move(latch)), m_source(std::move(source)) {}
    std::size_t Read(char* into, std::size_t size, std::string& error) override {
        // Only the first block waits. Later blocks pass straight through, so one release lets the
        // whole recording be read.
        if (m_first) m_latch->Wait();
        m_first = false;
        return m_source->Read(into, size, error);
    }

private:
    std::shared_ptr<HoldLatch> m_latch;
    std::unique_ptr<RecordingSource> m_source;
    bool m_first = true;
};

// The system's files, counting the recordings opened by name; with a latch, their reads wait
// at it.
class CountingRunsFiles final : public RunsFiles {
public:
    std::vector<Entry> List(const std::string& folder, std::string& error) override {
        return m_files->List(folder, error);
    }
    // Counts the call before passing it on, so an open that fails is counted too. A result without
    // a source is returned as it came, since there is nothing to hold back.
    RecordingFileSystem::Opened Open(const std::string& folder, const std::string& name) override {
        {
            // The scan opens the recordings on several threads at once.
            const std::lock_guard lock(m_mutex);
            ++m_opened[name];
        }
        RecordingFileSystem::Opened file = m_files->Open(folder, name);
        if (latch && file.source)
            file.source = std::make_unique<LatchedSource>(latch, std::move(file.source));
        return file;
    }
    std::optional<std::string> ReadText(const std::string& folder,
                                        const std::string& name) override {
        return m_files->ReadText(folder, name);
    }
    bool WriteText(const std::string& folder, const std::string& name,
                   const std::string& text) override {
        return m_files->WriteText(folder, name, text);
    }

    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // opening files.
    std::map<std::string, int> Opened() {
        const std::lock_guard lock(m_mutex);
        return m_opened;
    }
    // Drops the opens counted so far, such as those of the scan, so that a test sees only what its
    // next action opened.
    void ForgetOpened() {
        const std::lock_guard lock(m_mutex);
        m_opened.clear();
    }
    // Null means reads are not held. Open reads this pointer outside the mutex, so set it only
    // while no scan or comparison is running.
    std::shared_ptr<HoldLatch> latch;

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_opened;
    std::unique_ptr<RunsFiles> m_files = MakeSystemRunsFiles();
};

class RunsWindowTest : public ::testing::Test {
protected:
    // Gives four rows in all: two steps in the first recording, one in the second, and one row for
    // the empty file that cannot be read.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        StepRecording tuned(60, "COM3");
        tuned.Step({80, "40", "3", "10", 150, 12, 4});
        tuned.Step({70, "55", "1", "0", 120, 20, 0});
        Write("2026-12-13_14-05-09_COM3.csv", tuned.Text());
        StepRecording slow(60, "COM4");
        slow.Step({80, "20", "1", "0", 200, 40, 0});
        Write("2026-12-14_09-00-00_COM4.csv", slow.Text());
        Write("2026-12-14_10-00-00_COM4.csv", "");
    }

    void Write(const QString& name, const std::string& text) {
        QFile file(dir.filePath(name));
        // A failed ASSERT returns from this helper only; the caller carries on with its next
        // statement.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // The window on the folder, once its scan has ended.
    void Open() {
        window = std::make_unique<RunsWindow>(
            dir.path(), RunsWindow::Services{dialogs, messages, saveFolder, recordings, files,
                                             StepResponseSettings{}});
        WaitForScan();
    }

    void WaitForScan() {
        // The spy is attached after the scan was started, so this relies on ScanEnded arriving
        // through the event loop, which wait() runs for up to 20 seconds.
        QSignalSpy ended(window.get(), &RunsWindow::ScanEnded);
        ASSERT_TRUE(ended.wait(20000));
        ASSERT_FALSE(window->Scanning());
    }

    // Gives -1 when no shown row matches. Sorting and filtering move the rows, so look a row up
    // again after either. Steps count from 1; the row of an unreadable recording has step 0.
    int RowOf(const std::string& file, std::size_t step) const {
        for (int r = 0; r < window->Model()->rowCount(); ++r) {
            const RunStep& s = window->Model()->RowAt(r).step;
            if (s.file == file && s.number == step) return r;
        }
        return -1;
    }

    QTemporaryDir dir;
    EventLog log;
    ScriptedFileDialogService dialogs{log};
    RecordingMessageService messages{log};
    FakeSettings settings;
    NoFolderOpener folders;
    SaveFolder saveFolder{dir.path()};
    RecordingActions recordings{dir.path(), {dialogs, messages, settings, folders, saveFolder}};
    std::shared_ptr<CountingRunsFiles> files = std::make_shared<CountingRunsFiles>();
    // Declared last and so destroyed first, while the services handed to it and the temporary
    // folder still exist.
    std::unique_ptr<RunsWindow> window;
};

TEST_F(RunsWindowTest, ListsEveryStepAndWhyARecordingCannotBeRead) {
    Open();
    RunsModel& model = *window->Model();
    ASSERT_EQ(model.rowCount(), 4);
    const int empty = RowOf("2026-12-14_10-00-00_COM4.csv", 0);
    ASSERT_GE(empty, 0);
    EXPECT_TRUE(model.RowAt(empty).unreadable);
    EXPECT_NE(model.data(model.index(empty, RunsTable::Note), Qt::DisplayRole)
                  .toString()
                  .indexOf("empty"),
              -1);

    window->Table()->sortByColumn(RunsTable::Rise, Qt::DescendingOrder);
    EXPECT_EQ(model.RowAt(0).step.propGain, "20");  // the slow one rose slowest
    EXPECT_TRUE(model.RowAt(3).unreadable);         // no figures: last either way

    // The filter on 80 keeps the two steps to 80 and drops the step to 70 and the unreadable row.
    // Adding "com4" leaves the slow one, which also shows that case does not matter. Empty filters
    // bring all four rows back.
    window->SetFilter(QStringLiteral("80"), QString());
    EXPECT_EQ(model.rowCount(), 2);
    window->SetFilter(QStringLiteral("80"), QStringLiteral("com4"));
    EXPECT_EQ(model.rowCount(), 1);
    window->SetFilter(QString(), QString());
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(RunsWindowTest, ADoubleClickOpensTheRunAtItsStepWithTheFiguresOfItsBoxes) {
    Open();
    const int row = RowOf("2026-12-13_14-05-09_COM3.csv", 2);
    ASSERT_GE(row, 0);
    const RunStep listed = window->Model()->RowAt(row).step;
    ASSERT_TRUE(window->OpenRow(row));
    ASSERT_EQ(recordings.Opened().size(), 1u);
    const RecordingWindows& opened = *recordings.Opened().front();
    const auto reports = opened.Timeline().Steps().Reports();
    ASSERT_EQ(reports.size(), 2u);
    // Reports are indexed from 0 while the table numbers steps from 1, so step 2 is reports[1].
    const StepReport& box = reports[1];
    EXPECT_EQ(listed.riseTime, box.riseTime);
    EXPECT_EQ(listed.overshoot, box.overshoot);
    EXPECT_EQ(listed.settlingTime, box.settlingTime);
    EXPECT_EQ(listed.steadyStateError, box.steadyState->mean);
    // The view is on the step, not on the whole run.
    const QCPRange shown = opened.Temperature()->Chart1->xAxis->range();
    // The left edge must lie after the first step's change and before the second's: the view
    // starts shortly ahead of the chosen step and leaves the earlier one out.
    EXPECT_LT(shown.lower, static_cast<double>(listed.changeSample));
    EXPECT_GT(shown.lower, static_cast<double>(reports[0].changeSample));
    EXPECT_FALSE(opened.Temperature()->Chart1->FollowsPoints());
}

TEST_F(RunsWindowTest, TwoStepsComparedAndExportedAsPdfPngAndCsv) {
    Open();
    // The order of the rows passed in sets the order of the graphs and of the figures: index 0 is
    // the COM3 step, index 1 the COM4 one.
    StepCompareWindow* compare = window->Compare(
        {RowOf("2026-12-13_14-05-09_COM3.csv", 1), RowOf("2026-12-14_09-00-00_COM4.csv", 1)});
    ASSERT_NE(compare, nullptr);
    ASSERT_EQ(compare->Plot()->graphCount(), 2);
    EXPECT_EQ(compare->Plot()->graph(0)->name(),
              "2026-12-13_14-05-09_COM3.csv #1: PG 40, IG 3, DG 10");
    EXPECT_EQ(compare->Plot()->graph(1)->pen().color(), StepCompareWindow::Colour(1));
    ASSERT_EQ(compare->Figures()->rowCount(), 2);
    // The tuned run rose faster: its rise is the one marked.
    const int rise = 8;
    // Checks the heading first, so a moved column fails here and not as a puzzling mismatch in the
    // bold type below.
    ASSERT_EQ(compare->Figures()->horizontalHeaderItem(rise)->text(), "Rise (s)");
    EXPECT_TRUE(compare->Figures()->item(0, rise)->font().bold());
    EXPECT_FALSE(compare->Figures()->item(1, rise)->font().bold());

    compare->SetScale(StepComparison::Scale::Fraction);
    // On the fraction scale a step that has reached its new set point ends near 1, whatever its
    // size in degrees.
    const auto last = compare->Plot()->graph(1)->data()->end() - 1;
    EXPECT_NEAR(last->value, 1, 0.05);

    // Each Export takes one answer. The second path has no suffix, so page.png exists only if the
    // chosen filter supplied it.
    dialogs.answers = {{dir.filePath("page.pdf"), {}},
                       {dir.filePath("page"), "PNG image (*.png)"},
                       {dir.filePath("figures.csv"), {}}};
    for (int i = 0; i < 3; ++i)
        compare->Export();
    QFile pdf(dir.filePath("page.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    const QImage png(dir.filePath("page.png"));
    // A QImage that failed to load has width 0, so this also proves that the file was written and
    // can be read.
    EXPECT_EQ(png.width(), 1240);
    QFile csv(dir.filePath("figures.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readLine().startsWith("when,recording,step,"));
    // The heading line has already been consumed, so the two line ends left are one for each step.
    EXPECT_EQ(csv.readAll().count('\n'), 2);
    // Three dialogs and no message.
    EXPECT_EQ(log.events, std::vector<std::string>(3, "save-dialog:Export comparison"));
}

TEST_F(RunsWindowTest, StepsOfOneRecordingComparedReadItOnce) {
    Open();
    // The scan has opened every recording once already; without this the counts below would
    // include it.
    files->ForgetOpened();
    StepCompareWindow* compare = window->Compare({RowOf("2026-12-13_14-05-09_COM3.csv", 1),
                                                  RowOf("2026-12-13_14-05-09_COM3.csv", 2),
                                                  RowOf("2026-12-14_09-00-00_COM4.csv", 1)});
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->Plot()->graphCount(), 3);
    EXPECT_EQ(files->Opened(), (std::map<std::string, int>{{"2026-12-13_14-05-09_COM3.csv", 1},
                                                           {"2026-12-14_09-00-00_COM4.csv", 1}}));
}

class RunsCompareOffThread : public RunsWindowTest {
protected:
    void SetUp() override {
        RunsWindowTest::SetUp();
        Open();
        // Set only after Open has finished: with the latch in place earlier, the scan's own reads
        // would wait and WaitForScan would time out.
        files->latch = latch;
        // Stands for Timer1: the window's thread must go on running it during the read.
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            if (latch->Holding()) ++ticksWhileHeld;
        });
        ticker.start();
    }
    // Runs even when an ASSERT ends the test early, so no read is left waiting on the latch while
    // the window is destroyed.
    void TearDown() override { latch->Release(); }

    StepCompareWindow* CompareTwo() {
        return window->Compare(
            {RowOf("2026-12-13_14-05-09_COM3.csv", 1), RowOf("2026-12-14_09-00-00_COM4.csv", 1)});
    }

    // Counts visible windows only; each comparison adds 0 or 1 to the sum.
    static int CompareWindows() {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += qobject_cast<StepCompareWindow*>(widget) != nullptr && widget->isVisible();
        return shown;
    }

    std::shared_ptr<HoldLatch> latch = std::make_shared<HoldLatch>();
    QTimer ticker;
    int ticksWhileHeld = 0;
};

TEST_F(RunsCompareOffThread, TheEventsGoOnWhileTheReadIsHeldAndTheWindowOpensOnceReleased) {
    bool askedAgain = false;
    // Connected after the fixture's slot on the same signal, so Qt calls it second and it sees the
    // tick already counted.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (ticksWhileHeld < 5 || askedAgain) return;
        // Set before CompareTwo, so that a tick delivered during that call cannot ask once more.
        askedAgain = true;
        EXPECT_EQ(CompareTwo(), nullptr) << "a second comparison began under the first";
        latch->Release();
    });
    // Does not return until the read is done. The ticks, the refused second request and the
    // release all happen inside this call.
    StepCompareWindow* compare = CompareTwo();
    EXPECT_GE(ticksWhileHeld, 5) << "the window's thread stood still while the steps were read";
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->isVisible());
    EXPECT_EQ(compare->Plot()->graphCount(), 2);
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(log.events.empty());
    delete compare;
}

TEST_F(RunsCompareOffThread, CancelInTheProgressDialogOpensNoCompareWindow) {
    // Windows left by earlier tests may still be open, so the later count is compared with this
    // one and not with zero.
    const int before = CompareWindows();
    bool cancelled = false;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        QProgressDialog* progress = ShownProgress();
        if (progress == nullptr || cancelled) return;
        ClickCancel(*progress, "Compare steps");
        cancelled = true;
    });
    // Returns while the latch is still closed: cancelling does not wait for the held read to
    // finish.
    EXPECT_EQ(CompareTwo(), nullptr);
    EXPECT_TRUE(cancelled);
    EXPECT_GT(ticksWhileHeld, 0);
    latch->Release();
    // Delivers whatever the late read queued for the window's thread, so a window opened by it
    // would be counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(CompareWindows(), before);
    EXPECT_EQ(ShownProgress(), nullptr);
    // The streamed front() is evaluated only when the check fails, which means the log has an
    // entry.
    EXPECT_TRUE(log.events.empty()) << log.events.front();
    // The next comparison is read and shown.
    StepCompareWindow* again = CompareTwo();
    ASSERT_NE(again, nullptr);
    delete again;
}

TEST_F(RunsWindowTest, AnotherFolderChosenIsScanned) {
    Open();
    QTemporaryDir other;
    dialogs.answers = {{other.path(), {}}};
    window->ChooseFolder();
    WaitForScan();
    EXPECT_EQ(window->Folder(), other.path());
    // The new folder is empty, so zero rows shows that the first folder's four were replaced and
    // not added to.
    EXPECT_EQ(window->Model()->rowCount(), 0);
}

}  // namespace
}  // namespace pidterm::test
