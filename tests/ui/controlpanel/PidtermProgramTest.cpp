// The program as main() runs it: the command line's choices reaching the windows and the
// recorder, END recorded once the message loop is over, and a bad command line or file ending it
// with its exit code.

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

#include "../record/FakeRecordingServices.h"
#include "FakeSettings.h"
#include "Form1Fixture.h"
#include "PidtermProgram.h"
#include "RecordingActions.h"
#include "ScriptedBandDialog.h"
#include "ScriptedFileDialogService.h"
#include "SelfTuneWindow.h"

namespace pidterm::test {
namespace {

class FakeFolderOpener final : public FolderOpener {
public:
    bool OpenFolder(const QString&) override { return true; }
};

class Program : public Form1Fixture {
protected:
    /// Runs the program for `line`, doing `inLoop` (with Form1, when it is shown) once the
    /// message loop runs, and then ending the loop; `endAfterMs` after the start, for a program
    /// that reads a recording before its loop and handles events meanwhile.
    int Run(const CommandLine& line, const std::function<void(TForm1*)>& inLoop = {},
            int endAfterMs = 0) {
        PortDiscoveryOptions options;
        options.sysRoot = sysRoot;
        options.devRoot = devRoot;
        options.extraPorts = "COM1";
        regulator.AttachTo(channel);
        // Gone with the call: a program that returned before its loop leaves no timer behind.
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, [inLoop] {
            if (inLoop) inLoop(ShownForm());
            QCoreApplication::quit();
        });
        end.start(endAfterMs);
        return PidtermProgram::Run(line,
                                   {{channel, pause, processEnd, messages, commPortsList, options},
                                    exceptionDisplay,
                                    files,
                                    folders,
                                    settings,
                                    bandDialog,
                                    recordingFiles,
                                    recordingClock,
                                    "recordings",
                                    temp.path()});
    }

    static TForm1* ShownForm() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TForm1*>(window); form && form->isVisible()) return form;
        }
        return nullptr;
    }

    // CONNECT, START and one sample.
    void Sample(TForm1* form) {
        ASSERT_NE(form, nullptr);
        form->Connect_Button->click();
        form->Start_Button->click();
        form->Timer1Timer();
    }

    /// The recording's rows, or nothing when none was made.
    std::string Recorded() const {
        return recordingFiles.files.empty() ? std::string() : recordingFiles.Only().bytes;
    }

    QTemporaryDir temp;
    ScriptedFileDialogService files{log};
    FakeFolderOpener folders;
    FakeSettings settings;
    ScriptedBandDialog bandDialog;
    FakeRecordingFileSystem recordingFiles;
    FakeRecordingClock recordingClock;
};

TEST_F(Program, EndIsRecordedOnceTheMessageLoopIsOver) {
    regulator.samples = {"21 8 1 2 3 "};
    // The recorder writes on a thread of its own: STOP's sync, called once the rows before it
    // are written, tells when what the loop recorded can be read.
    std::mutex mutex;
    std::condition_variable synced;
    bool stopSynced = false;
    recordingFiles.onCall = [&](const char* call) {
        if (std::string_view(call) != "Sync") return;
        const std::lock_guard lock(mutex);
        stopSynced = true;
        synced.notify_all();
    };
    std::string inLoop;
    EXPECT_EQ(Run({},
                  [&](TForm1* form) {
                      Sample(form);
                      form->Stop_Button->click();
                      std::unique_lock lock(mutex);
                      ASSERT_TRUE(synced.wait_for(lock, std::chrono::seconds(10),
                                                  [&] { return stopSynced; }));
                      inLoop = Recorded();
                  }),
              0);
    EXPECT_NE(inLoop.find("START\n"), std::string::npos) << inLoop;
    EXPECT_FALSE(inLoop.ends_with("END\n")) << inLoop;
    EXPECT_TRUE(Recorded().starts_with(inLoop));
    EXPECT_TRUE(Recorded().ends_with(",END\n")) << Recorded();
}

// --no-record is for this session: it wins over "Record runs" and leaves the setting as it was.
TEST_F(Program, NoRecordWinsOverTheRememberedSettingForThisSessionOnly) {
    const struct {
        bool noRecord;
        bool remembered;
        bool recorded;
    } rows[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "--no-record " << row.noRecord << ", remembered " << row.remembered);
        recordingFiles.files.clear();
        settings.flags[RecordingActions::kRecordRunsKey] = row.remembered;
        regulator.samples = {"21 8 1 2 3 "};
        CommandLine line;
        line.record = !row.noRecord;
        Run(line, [this](TForm1* form) { Sample(form); });
        EXPECT_EQ(!Recorded().empty(), row.recorded);
        EXPECT_EQ(settings.flags[RecordingActions::kRecordRunsKey], row.remembered);
    }
}

// "Tune…" on Form1 as SAVE is: connected and not sampling. Its window starts at the set point in
// force, its session is fed by the live run, and EXIT stops it before END.
TEST_F(Program, TuneOpensTheSessionWindowAndExitStopsTheSessionBeforeEnd) {
    regulator.params[ParamField::T] = "200";
    regulator.lastSample = "200 0 0 0 0 ";
    settings.flags[RecordingActions::kRecordRunsKey] = true;
    Run({}, [](TForm1* form) {
        ASSERT_NE(form, nullptr);
        auto* tune = form->findChild<QPushButton*>(QStringLiteral("Tune_Button"));
        ASSERT_NE(tune, nullptr);
        EXPECT_FALSE(tune->isEnabled());
        form->Connect_Button->click();
        EXPECT_TRUE(tune->isEnabled());
        tune->click();
        auto* window = form->findChild<SelfTuneWindow*>();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Working->value(), 200);
        window->Start_Button->click();
        EXPECT_FALSE(tune->isEnabled());  // sampling runs for the session
        form->Timer1Timer();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->Session()->Run().Size(), 1u);
        form->Exit_Button->click();
    });
    const std::string recorded = Recorded();
    const std::size_t aborted = recorded.find("SESSION phase=ABORTED");
    ASSERT_NE(aborted, std::string::npos) << recorded;
    EXPECT_NE(recorded.find("The%20program%20was%20ended", aborted), std::string::npos) << recorded;
    EXPECT_LT(aborted, recorded.rfind(",END"));
    EXPECT_EQ(recorded.find("SAVE"), std::string::npos);  // nothing had been saved to restore
}

TEST_F(Program, OpeningAFileThatIsNoRecordingSaysSoAndEndsWithCode1) {
    QFile file(temp.filePath(QStringLiteral("foreign.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a,b,c\n1,2,3\n");
    file.close();
    CommandLine line;
    line.openFile = file.fileName();
    bool loopRan = false;

    // The recording is read off the window's thread, which handles its events meanwhile: the
    // timer that ends the loop comes late enough not to end the read.
    EXPECT_EQ(Run(
                  line, [&loopRan](TForm1*) { loopRan = true; }, 10'000),
              1);
    EXPECT_FALSE(loopRan);
    const std::vector<std::string> boxes = {"message:" + file.fileName().toStdString() +
                                            ", line 1: not a recording"};
    std::vector<std::string> shown;
    for (const std::string& event : log.events) {
        if (event.starts_with("message:")) shown.push_back(event.substr(0, boxes[0].size()));
    }
    EXPECT_EQ(shown, boxes);
    EXPECT_EQ(ShownForm(), nullptr);
}

// The built program, on a platform that does not exist: any window would end it with Qt's own
// error instead of the usage.
TEST(ProgramCommandLine, AnUnknownOptionEndsWithCode2BeforeAnyWindow) {
#ifdef _WIN32
    GTEST_SKIP() << "a window program's standard error reaches a pipe only through a console";
#endif
    QProcess pidterm;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    pidterm.setProcessEnvironment(environment);
    pidterm.start(QStringLiteral(PIDTERM_BINARY), {QStringLiteral("--no-such-option")});
    ASSERT_TRUE(pidterm.waitForFinished(10'000));
    EXPECT_EQ(pidterm.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pidterm.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(pidterm.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("Unknown option 'no-such-option'")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Usage: pidterm"))) << errors.toStdString();
    EXPECT_TRUE(pidterm.readAllStandardOutput().isEmpty());
}

}  // namespace
}  // namespace pidterm::test
