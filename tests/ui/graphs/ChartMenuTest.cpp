// The graph charts' context menu: opened by a right click that does not drag; the zoom reset,
// the chart saved as an image, and its points exported as CSV on a worker thread that sampling
// and CLEAR do not disturb, leaving no file when cancelled or failed, and cut off within its
// bound when the disk holds it.

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <stop_token>

#include "ChartGestures.h"
#include "ChartMenu.h"
#include "CsvExportJob.h"
#include "Form1Fixture.h"
#include "GraphChart.h"
#include "HoldLatch.h"
#include "SaveFolder.h"
#include "ScriptedFileDialogService.h"
#include "StoreGraph.h"
#include "WrittenFile.h"

namespace pidterm::test {
namespace {

// The CSV text of `points` as one temperature column, written on this thread.
std::string TemperatureCsv(const std::vector<SeriesStore::Point>& points) {
    SeriesStore store;
    for (const SeriesStore::Point& p : points)
        store.Add(p.x, p.y);
    // The sink only appends and returns true, so the text holds every byte the export hands out,
    // in the order it comes.
    std::string text;
    CsvExport({{"temperature", store.Snapshot()}}).Write([&](std::string_view bytes) {
        text += bytes;
        return true;
    });
    return text;
}

// Fixture with a connected Form1 and a context menu on each graph window. Both menus get the same
// scripted dialogs, message service and save folder, so a folder chosen in one window is what the
// other proposes next.
class ChartMenuTest : public Form1Fixture {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // folder that could not be made.
        ASSERT_TRUE(folder.isValid());
        form = MakeForm();
        form->Connect_Button->click();
        tForm->AttachChartMenu({files, messages, saveFolder});
        pidForm->AttachChartMenu({files, messages, saveFolder});
    }

    QString InFolder(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Hidden and system entries are listed too, so a temporary file left under a hidden name shows
    // up. QDir sorts by name ignoring case, which is the order the expected lists are written in.
    QStringList FolderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Exports the chart of `menu` into `path` and waits for the end.
    void Export(ChartMenu& menu, const QString& path) {
        // The answer has to be queued before ExportData, which asks for the file name during the
        // call. The wait then runs the event loop, through which the worker's end reaches the
        // menu. A failed ASSERT here leaves only this helper; the calling test goes on.
        files.answers.push_back({path, {}});
        menu.ExportData();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.Exporting(); }, 20000)) << "export hangs";
    }

    // Keeps the message and error events in the order shown and drops the rest, such as the save
    // dialogs, so that a test can ask whether the operator was told anything.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const std::string& event : log.events) {
            if (event.starts_with("message:") || event.starts_with("error:"))
                boxes.push_back(event);
        }
        return boxes;
    }

    // Declared before documents and saveFolder because their initialisers use it. The directory is
    // removed with its contents when the fixture goes.
    QTemporaryDir folder;
    ScriptedFileDialogService files{log};
    // Only a path: the folder is not created here, and the tests that list the temporary folder
    // would show it if an export made it.
    const QString documents = folder.filePath(QStringLiteral("Documents"));
    SaveFolder saveFolder{documents};
    // Declared last so that it is destroyed first, while the dialogs and the save folder above
    // still exist.
    std::unique_ptr<TForm1> form;
};

TEST_F(ChartMenuTest, ARightClickOpensTheMenuWhoseActionsEachDoTheirPart) {
    form->T_CheckBox->setChecked(true);
    // Ten samples put points at x = 0 to 9, the range that "Reset zoom" has to bring back below.
    for (int i = 0; i < 10; ++i)
        form->Timer1Timer();
    GraphChart& chart = *tForm->Chart1;
    QMenu& menu = *tForm->ContextMenu()->Menu();
    const struct {
        const char* action;
        std::string dialog;  // the chooser it opens, if any
    } rows[] = {{"Reset zoom", ""},
                {"Save image…", "save-dialog:Save image"},
                {"Export data…", "save-dialog:Export data"}};
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    EXPECT_EQ(texts, QStringList({"Reset zoom", "Save image…", "Export data…", "Cursors",
                                  "Export step report…", "Tune from this step…"}));

    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        // Set again in each round, so that "Reset zoom" has something to undo.
        chart.xAxis->setRange(2, 3);  // as a zoom leaves it
        // Press and release fall on the same spot, so the chart sees a click and not a drag.
        QTest::mouseClick(&chart, Qt::RightButton, {}, chart.axisRect()->center());
        ASSERT_TRUE(menu.isVisible());
        // Cleared after the menu is open, so that the comparison below sees only what the action
        // itself logs.
        log.events.clear();
        for (QAction* action : menu.actions()) {
            // Triggering an action from code does not close the popup as a mouse click would,
            // hence the explicit hide afterwards.
            if (action->text() == QString::fromUtf8(row.action)) action->trigger();
        }
        menu.hide();
        if (row.dialog.empty()) {
            EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 9));
        } else {
            EXPECT_EQ(log.events, std::vector<std::string>{row.dialog});  // cancelled: nothing
        }
    }
}

// "Tune…" opens the tuning session's window over the graph's window, enabled as it is on Form1.
TEST_F(ChartMenuTest, TuneOpensTheSessionOverTheGraphWhileItIsAvailable) {
    bool available = false;
    QWidget* openedOver = nullptr;
    // A second menu on the same chart, given only the services this test needs. The last two are
    // the callback that opens the session and the question whether it is available; both capture
    // the locals above by reference, so those are declared first.
    ChartMenu menu(*tForm->Chart1, {},
                   {files,
                    messages,
                    saveFolder,
                    nullptr,
                    nullptr,
                    nullptr,
                    {},
                    [&](QWidget* over) { openedOver = over; },
                    [&] { return available; }});
    QAction* tune = menu.Action(QStringLiteral("Tune…"));
    ASSERT_NE(tune, nullptr);
    // The same QAction is looked at both times: availability has to be asked again at each
    // opening, not once when the menu is built.
    for (bool now : {false, true}) {
        available = now;
        menu.Open(QPoint(10, 10));
        EXPECT_EQ(tune->isEnabled(), now);
        menu.Menu()->hide();
    }
    // The loop ended with available set to true; QAction::trigger does nothing on a disabled
    // action.
    tune->trigger();
    EXPECT_EQ(openedOver, static_cast<QWidget*>(tForm));
}

TEST_F(ChartMenuTest, ARightDragScrollsWithoutOpeningTheMenu) {
    pidForm->show();
    GraphChart& chart = *pidForm->Chart1;
    RightDrag(chart, QPoint(-40, 30));
    // No longer following the points proves that the drag did scroll, so the closed menu below is
    // not just the result of a gesture that never arrived.
    EXPECT_FALSE(chart.FollowsPoints());
    EXPECT_FALSE(pidForm->ContextMenu()->Menu()->isVisible());
}

TEST_F(ChartMenuTest, SaveImageWritesTheChartAtItsSizeInTheFormatChosen) {
    // A known suffix in the name decides the format, in either case and against the chosen filter:
    // chart.pdf under the PNG filter is a PDF. Only a name without a known suffix gets the
    // filter's, so "plain" under the PDF filter becomes plain.pdf. The first bytes of the file
    // prove the format, whatever its name says.
    const struct {
        const char* name;
        const char* filter;
        const char* saved;
        QByteArray start;
    } rows[] = {
        {"chart.png", "", "chart.png", "\x89PNG"},
        {"chart.pdf", "PNG image (*.png)", "chart.pdf", "%PDF"},
        {"plain", "PDF document (*.pdf)", "plain.pdf", "%PDF"},
#if PIDTERM_SVG_EXPORT
        {"chart.SVG", "PNG image (*.png)", "chart.SVG", "<?xml"},
        {"plain", "SVG image (*.svg)", "plain.svg", "<?xml"},
#else  // no Qt SVG: an SVG name is no format's, so the filter's is added
        {"chart.svg", "PNG image (*.png)", "chart.svg.png", "\x89PNG"},
#endif
    };
    tForm->show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        files.answers.push_back({InFolder(row.name), QString::fromUtf8(row.filter)});
        tForm->ContextMenu()->SaveImage();
        QFile saved(InFolder(row.saved));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().startsWith(row.start));
    }
    EXPECT_EQ(QImage(InFolder("chart.png")).size(), tForm->Chart1->size());
#if PIDTERM_SVG_EXPORT
    EXPECT_TRUE(ReadFile(InFolder("plain.svg")).find("viewBox=\"0 0 809 433\"") !=
                std::string::npos);
#endif
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartMenuTest, BothDialogsProposeTheWindowAndDateInDocumentsThenTheLastFolderUsed) {
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The folder has to exist already, as the export into it is meant to succeed.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("runs")));
    // One answer for each dialog, in the order they open. An empty answer is a cancel, so only the
    // second call starts an export and moves the remembered folder.
    files.answers = {{}, {InFolder("runs/first.csv"), {}}, {}, {}};
    tForm->ContextMenu()->SaveImage();  // cancelled: the folder stays
    tForm->ContextMenu()->ExportData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tForm->ContextMenu()->Exporting(); }, 20000));
    pidForm->ContextMenu()->SaveImage();
    pidForm->ContextMenu()->ExportData();
    // The first two proposals are in Documents, since the cancelled dialog changed nothing. The
    // last two are in runs although the other window asks, because both menus share one
    // SaveFolder.
    EXPECT_EQ(files.proposed, (std::vector<QString>{documents + "/T_Form " + today + ".png",
                                                    documents + "/T_Form " + today + ".csv",
                                                    InFolder("runs/PID_Form ") + today + ".png",
                                                    InFolder("runs/PID_Form ") + today + ".csv"}));
}

TEST_F(ChartMenuTest, AnImageThatCannotBeSavedIsReported) {
    // The folder "missing" is never created, so the image file cannot be opened for writing.
    const QString path = InFolder("missing/chart.png");
    files.answers.push_back({path, {}});
    tForm->ContextMenu()->SaveImage();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"message:Could not save the image to " +
                                                path.toStdString() + "./Save image"});
}

// The decimal comma of a German locale, for Qt and, where it is installed, for the C library.
class GermanLocale {
public:
    // With a null name setlocale only reports the current locale. Its result is copied into a
    // string because later setlocale calls may overwrite the buffer it points to.
    GermanLocale() : m_qt(QLocale()), m_c(std::setlocale(LC_ALL, nullptr)) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Stops at the first name the machine knows. Where none is installed the C library's
        // locale stays as it was, and only Qt's half of the test has a decimal comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) break;
        }
    }
    // Both locales belong to the whole process, so they are put back for the tests that run after
    // this one.
    ~GermanLocale() {
        QLocale::setDefault(m_qt);
        std::setlocale(LC_ALL, m_c.c_str());
    }

private:
    QLocale m_qt;
    std::string m_c;
};

TEST_F(ChartMenuTest, ExportDataWritesEachWindowsSamplesAsCsvWithDecimalPoints) {
    // The first two fields are the temperature in whole degrees and sixteenths: "21 8" is 21 +
    // 8/16 = 21.5, "-5 8" is -5 + 8/16 = -4.5 and "60 1" is 60.0625. The other three become the
    // proportional, integral and differential columns. The seconds advance by 0.2 a sample.
    regulator.samples = {"21 8 1 2 3 ", "-5 8 -1000 600 -100 ", "60 1 0 0 0 "};
    for (int i = 0; i < 3; ++i)
        form->Timer1Timer();
    // In force until the test ends, so both exports run under the decimal comma, which would also
    // clash with the column separator.
    const GermanLocale german;
    Export(*tForm->ContextMenu(), InFolder("t.csv"));
    Export(*pidForm->ContextMenu(), InFolder("pid.csv"));
    EXPECT_EQ(ReadFile(InFolder("t.csv")),
              "sample,seconds,temperature\n"
              "0,0.0,21.5\n"
              "1,0.2,-4.5\n"
              "2,0.4,60.0625\n");
    EXPECT_EQ(ReadFile(InFolder("pid.csv")),
              "sample,seconds,proportional,integral,differential\n"
              "0,0.0,1,2,3\n"
              "1,0.2,-1000,600,-100\n"
              "2,0.4,0,0,0\n");
    EXPECT_EQ(FolderEntries(), QStringList({"pid.csv", "t.csv"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartMenuTest, ExportDataAddsCsvToANameWithoutASuffixOnly) {
    form->Timer1Timer();
    // A suffix of any kind is kept, even one that is not csv, and t.CSV keeps its case; only the
    // bare name is completed.
    const struct {
        const char* chosen;
        const char* written;
    } rows[] = {{"plain", "plain.csv"}, {"data.txt", "data.txt"}, {"t.CSV", "t.CSV"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chosen);
        Export(*tForm->ContextMenu(), InFolder(row.chosen));
        EXPECT_EQ(ReadFile(InFolder(row.written)), "sample,seconds,temperature\n0,0.0,20\n");
    }
    EXPECT_EQ(FolderEntries(), QStringList({"data.txt", "plain.csv", "t.CSV"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartMenuTest, AnExportHoldsExactlyThePointsPresentWhenItStarted) {
    std::vector<SeriesStore::Point> present;
    // Enough points that the later additions and CLEAR have a long export to disturb.
    for (int i = 0; i < 300000; ++i)
        present.push_back({double(i), 20 + i * 0.001});
    for (const SeriesStore::Point& p : present)
        tForm->Series1->AddPoint(p.x, p.y);
    ChartMenu& menu = *tForm->ContextMenu();
    files.answers.push_back({InFolder("t.csv"), {}});
    menu.ExportData();
    ASSERT_TRUE(menu.Exporting());
    // The later points carry the values -1 and -2, which none of the first 300000 has, so one that
    // slipped into the file would make it differ.
    for (int i = 300000; i < 310000; ++i)
        tForm->Series1->AddPoint(i, -1);  // sampling goes on
    form->Clear_Button->click();
    for (int i = 0; i < 1000; ++i)
        tForm->Series1->AddPoint(i, -2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.Exporting(); }, 20000));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of several
    // megabytes.
    EXPECT_TRUE(ReadFile(InFolder("t.csv")) == TemperatureCsv(present));
    // CLEAR emptied the store while the export was working from its own snapshot; only the 1000
    // points added afterwards remain.
    EXPECT_EQ(tForm->Series1->Store().Size(), 1000u);
}

TEST_F(ChartMenuTest, ACancelledExportLeavesNoFile) {
    for (int i = 0; i < 1000000; ++i)
        tForm->Series1->AddPoint(i, i * 0.5);
    ChartMenu& menu = *tForm->ContextMenu();
    files.answers.push_back({InFolder("t.csv"), {}});
    menu.ExportData();
    // The dialog has to exist as soon as ExportData returns, so Cancel is clicked without letting
    // the event loop run first.
    ASSERT_NE(menu.ExportProgress(), nullptr);
    menu.ExportProgress()->findChild<QPushButton*>()->click();  // its Cancel button
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.Exporting(); }, 20000));
    EXPECT_EQ(FolderEntries(), QStringList());
    EXPECT_TRUE(Boxes().empty());
}

// The process then ends at once, running no destructor: the export must not leave its
// temporary file behind.
TEST_F(ChartMenuTest, ALinkLostDuringAnExportLeavesNoFile) {
    for (int i = 0; i < 1000000; ++i)
        tForm->Series1->AddPoint(i, i * 0.5);
    ChartMenu& menu = *tForm->ContextMenu();
    files.answers.push_back({InFolder("t.csv"), {}});
    menu.ExportData();
    ASSERT_TRUE(menu.Exporting());
    // Two fields instead of five: the regulator's answer is broken off, which the program treats
    // as a lost link.
    regulator.samples = {"21 8 "};
    try {
        // The end of the process is played by an exception, so the test can look at what would be
        // left on the disk at that moment.
        form->Timer1Timer();
        ADD_FAILURE() << "the broken answer did not end the process";
    } catch (const ProcessExited& exited) {
        EXPECT_EQ(exited.code, 1);
    }
    // Checked without waiting or running events: the export has to be stopped and its temporary
    // file removed before the process end is asked for.
    EXPECT_EQ(FolderEntries(), QStringList());
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"message:The communication is lost!/Commincation Error!"});
}

// A write the disk holds: it looks at no stop until the latch lets it go, then fails.
CsvExportJob::Writer HeldWriter(const std::shared_ptr<HoldLatch>& latch) {
    // The latch is captured by value, so the writer keeps it alive on its own thread. The stop
    // token is left unnamed because this write never looks at it.
    return [latch](const CsvExport&, const QString&, std::stop_token,
                   const CsvExport::Progress& progress, QString& error) {
        progress(1, 2);
        latch->Wait();
        // A progress report and an error after the release: both come from a write that was
        // already given up, and the test expects neither to reach the operator.
        progress(2, 2);
        error = QStringLiteral("held");
        return CsvExportJob::Outcome::Failed;
    };
}

// The window's thread waits for a held export at most CsvExportJob::kStopWait; the operator is
// told it was cut off, and the write returning later reaches nothing.
TEST_F(ChartMenuTest, AnExportTheDiskHoldsIsCutOffAndSaidSo) {
    for (int i = 0; i < 1000; ++i)
        tForm->Series1->AddPoint(i, i * 0.5);
    // Shared: the write cut off outlives the test's frame until it is released below.
    const auto held = std::make_shared<HoldLatch>();
    ChartMenu::Services services{files, messages, saveFolder};
    services.csvWriter = HeldWriter(held);
    // Attaching again puts the held writer in force, so the menu is fetched only afterwards.
    tForm->AttachChartMenu(services);
    ChartMenu& menu = *tForm->ContextMenu();
    files.answers.push_back({InFolder("t.csv"), {}});
    menu.ExportData();
    ASSERT_TRUE(menu.Exporting());
    // Waits until the write is really inside the latch; otherwise the abandon could meet an export
    // that had not begun and could still stop normally.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->Holding(); }, 5000));

    menu.AbandonExport();
    // The latch is still held when the call returns, so it came back because its time ran out and
    // not because the write ended.
    EXPECT_TRUE(held->Holding()) << "the window's thread waited for the disk";
    EXPECT_FALSE(menu.Exporting());
    EXPECT_EQ(menu.ExportProgress(), nullptr);
    const std::vector<std::string> cutOff{
        "message:The export of the data to " + InFolder("t.csv").toStdString() +
        " was cut off: the disk held it longer than 0.5 s, so the file may not have been "
        "written./Export data"};
    EXPECT_EQ(Boxes(), cutOff);

    held->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held->Holding(); }, 5000));
    QTest::qWait(50);  // what the write's thread would post, delivered
    EXPECT_EQ(Boxes(), cutOff) << "the ended write still reported";
    menu.AbandonExport();  // nothing left to stop
    EXPECT_EQ(Boxes(), cutOff);
}

TEST(CsvExportJob, AWriteCancelledMidwayLeavesNeitherTheFileNorATemporary) {
    QTemporaryDir folder;
    SeriesStore store;
    for (int i = 0; i < 300000; ++i)
        store.Add(i, i);
    // WriteFile runs on this thread and calls the progress function itself, so the stop is
    // requested from inside the write, at its first report, with the file already begun.
    std::stop_source stop;
    QString error;
    const CsvExportJob::Outcome outcome = CsvExportJob::WriteFile(
        CsvExport({{"temperature", store.Snapshot()}}), folder.filePath("t.csv"), stop.get_token(),
        [&](std::size_t, std::size_t) { stop.request_stop(); }, error);
    EXPECT_EQ(outcome, CsvExportJob::Outcome::Cancelled);
    EXPECT_TRUE(
        QDir(folder.path())
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

#ifdef _WIN32
// Windows has no per-process limit on file sizes to stand for a full disk.
constexpr bool kFileSizeLimits = false;
// Does nothing; it only lets the test below compile. kFileSizeLimits being false makes that test
// skip the row that needs a limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long) {}
};
#else
constexpr bool kFileSizeLimits = true;
// Files larger than `bytes` cannot be written while it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error, which
        // the export can report. It is set before the limit so that no write falls between the
        // two.
        m_handler = signal(SIGXFSZ, SIG_IGN);  // a write beyond it fails instead
        rlimit limit = m_previous;
        // Only the soft limit is lowered: the hard one could not be raised again without
        // privileges, and the destructor has to restore it.
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The reverse order of the constructor: the limit goes first, so the signal's old handling
        // returns only when no write can run into it.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    sighandler_t m_handler;
};
#endif

TEST_F(ChartMenuTest, AWriteErrorIsReportedAndLeavesNoFile) {
    // At about ten bytes a row, 200000 rows already make some 2 MB, far beyond the 65536 bytes the
    // second row allows.
    for (int i = 0; i < 200000; ++i)
        tForm->Series1->AddPoint(i, 20 + i * 0.001);
    const struct {
        const char* what;
        const char* name;
        long fileSizeLimit;  // 0: none
    } rows[] = {{"a folder that does not exist", "missing/t.csv", 0},
                {"a disk that fills up during the write", "t.csv", 65536}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.fileSizeLimit != 0 && !kFileSizeLimits) continue;
        log.events.clear();
        const QString path = InFolder(row.name);
        {
            // Held in a block of its own because the limit covers the whole process: it is lifted
            // as soon as the export has ended, before the results are looked at.
            std::unique_ptr<FileSizeLimit> limit;
            if (row.fileSizeLimit != 0) limit = std::make_unique<FileSizeLimit>(row.fileSizeLimit);
            Export(*tForm->ContextMenu(), path);
        }
        const std::vector<std::string> boxes = Boxes();
        // Fatal, since the checks below read boxes[0].
        ASSERT_EQ(boxes.size(), 1u);
        // Only the start and the end are compared; the reason between them is left open because it
        // differs between the two cases.
        EXPECT_TRUE(boxes[0].starts_with("message:Could not export the data to " +
                                         path.toStdString() + ": "))
            << boxes[0];
        EXPECT_TRUE(boxes[0].ends_with("/Export data")) << boxes[0];
        EXPECT_EQ(FolderEntries(), QStringList());
    }
}

}  // namespace
}  // namespace pidterm::test
