// Each run's recording against the built regulator-sim on a pseudo-terminal: the control panel,
// the sampling controller and the file recorder over the real termios channel, into a real
// folder. The rows are what ends a run badly (a lost link, a refused value, a SIGKILL, a folder
// that cannot be written, a full file system) and what a run goes through (STOP, START, CLEAR):
// whatever the graphs plotted is in the file, with what happened.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "CommPortsList.h"
#include "ControlPanel.h"
#include "EventLog.h"
#include "FakeOperator.h"
#include "FileRunRecorder.h"
#include "OnlyPort.h"
#include "ParamField.h"
#include "Pause.h"
#include "PosixSerialChannel.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RecordingMessageService.h"
#include "RecordingReader.h"
#include "RecordingSeries.h"
#include "RecordingView.h"
#include "SamplingController.h"
#include "SimProcess.h"

namespace pidterm::test {
namespace {

namespace fs = std::filesystem;

/// The protocol's waits skipped: the reads still wait for each answer, so a run goes as fast as
/// the simulator answers.
class NoPause final : public Pause {
public:
    void Wait(std::chrono::milliseconds) override {}
};

/// The terminal without windows, recording into `folder`. In a child, the process end prints
/// how many samples were plotted and ends the process for real.
struct Terminal final : ProcessEnd {
    Terminal(const std::string& port, const std::string& folder, bool inChild, Pause& pause)
        : inChild(inChild),
          recorder(folder, {*files, clock}),
          panel({channel, pause, *this, messages, ports, OnlyPort(port), &recorder}, view),
          sampling(panel, view, {temperature, proportional, integral, derivative}) {
        panel.Start();
    }

    [[noreturn]] void Exit(int code) override {
        if (!inChild) throw ProcessExited{code};
        std::fprintf(stderr, "plotted:%zu\n", temperature.points.size());
        std::fflush(stderr);
        std::_Exit(code);
    }

    const bool inChild;
    EventLog log;
    PosixSerialChannel channel;
    RecordingMessageService messages{log};
    CommPortsList ports;
    RecordingView view{log};
    RecordingSeries temperature, proportional, integral, derivative;
    std::unique_ptr<RecordingFileSystem> files = MakeSystemRecordingFileSystem();
    SystemRecordingClock clock;
    FileRunRecorder recorder;
    ControlPanel panel;
    SamplingController sampling;
};

/// A recording's lines, split into its sample rows (the graphs' X of each) and its events.
struct RecordedFile {
    std::vector<std::string> lines;
    std::vector<long long> samples;
    std::vector<std::string> events;  ///< each event's first word

    explicit RecordedFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::vector<std::string> fields;
            std::istringstream row(lines[i]);
            for (std::string field; std::getline(row, field, ',');)
                fields.push_back(field);
            if (lines[i].ends_with(',')) fields.emplace_back();
            if (fields.size() != 10) continue;
            if (fields[9].empty()) {
                samples.push_back(std::stoll(fields[2]));
            } else {
                events.push_back(fields[9].substr(0, fields[9].find(' ')));
            }
        }
    }
};

std::vector<std::string> Words(const char* spaced) {
    std::vector<std::string> words;
    std::istringstream in(spaced);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<long long> Counting(std::initializer_list<int> runs) {
    std::vector<long long> xs;
    for (int n : runs) {
        for (int x = 0; x < n; ++x)
            xs.push_back(x);
    }
    return xs;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class RecordingEndToEnd : public testing::Test {
protected:
    void TearDown() override {
        m_sim.reset();
        if (m_mounted) ::umount2(m_folder.parent_path().c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    void StartSim(std::vector<std::string> args) {
        std::string pattern = (fs::temp_directory_path() / "pidterm-recording-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_folder = m_dir / "recordings";
        m_port = (m_dir / "regulator").string();
        args.insert(args.end(), {"--link", m_port});
        m_sim.emplace(args);
        ASSERT_FALSE(m_sim->PortPath().empty());
    }

    /// The one recording in the folder.
    fs::path TheRecording() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_folder))
            files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files.front();
    }

    /// `body` in a child whose process the terminal ends; what it wrote on stderr.
    ChildEnd InChild(const std::function<void(Terminal&)>& body,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return RunInChild(
            [&] {
                ThreadPause pause;
                Terminal t(m_port, m_folder.string(), true, pause);
                body(t);
            },
            limit);
    }

    fs::path m_dir;
    fs::path m_folder;
    std::string m_port;
    std::optional<SimProcess> m_sim;
    bool m_mounted = false;
};

const std::map<ParamField, std::string> kSaved = {
    {ParamField::T, "75"},  {ParamField::PG, "40"},  {ParamField::IG, "3"},
    {ParamField::DG, "21"}, {ParamField::PL, "900"}, {ParamField::IL, "500"},
    {ParamField::DL, "90"}, {ParamField::RR, "5"},   {ParamField::PWM, "255"},
};

TEST_F(RecordingEndToEnd, ALinkLostMidRunLeavesEveryPlottedSampleAndTheLoss) {
    StartSim({"--hangup-after", "3"});
    const ChildEnd end = InChild([](Terminal& t) {
        t.panel.Connect();
        t.sampling.Start();
        for (int i = 0; i < 5; ++i)
            t.sampling.Tick();
    });
    ASSERT_TRUE(end.exited) << end.stderrText;
    EXPECT_EQ(end.code, 1);
    EXPECT_NE(end.stderrText.find("plotted:3\n"), std::string::npos) << end.stderrText;

    const RecordedFile file(TheRecording());
    EXPECT_EQ(file.samples, Counting({3}));
    EXPECT_EQ(file.events, Words("CONNECTED START LINK_LOST"));
}

TEST_F(RecordingEndToEnd, AValueRefusedAtTheThirdOfASaveIsRecordedBeforeTheLoss) {
    StartSim({"--bad-ack", "3"});
    const ChildEnd end = InChild([](Terminal& t) {
        t.panel.Connect();
        t.sampling.Start();
        t.sampling.Tick();
        t.sampling.Tick();
        t.sampling.Stop();
        t.view.fields = kSaved;
        t.panel.Save();
    });
    ASSERT_TRUE(end.exited) << end.stderrText;
    EXPECT_EQ(end.code, 1);

    const RecordedFile file(TheRecording());
    EXPECT_EQ(file.samples, Counting({2}));
    EXPECT_EQ(file.events, Words("CONNECTED START STOP REFUSED LINK_LOST"));
    // The third command of a save sets PG; the regulator answered ERR!.
    std::string refused;
    for (const std::string& line : file.lines) {
        if (line.find(",REFUSED") != std::string::npos) refused = line;
    }
    EXPECT_NE(refused.find("PG"), std::string::npos) << refused;
    EXPECT_NE(refused.find("ERR!"), std::string::npos) << refused;
}

TEST_F(RecordingEndToEnd, ASigkillMidRunLosesNoRowHandedOverASecondBefore) {
    StartSim({});
    // Samples for a second, saying after each tick that the tick is done, then waits for the
    // time limit to kill it, sampling still on: no STOP or END syncs anything.
    const ChildEnd end = InChild(
        [](Terminal& t) {
            t.panel.Connect();
            t.sampling.Start();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < until) {
                t.sampling.Tick();
                std::fputs("tick\n", stderr);
            }
            for (;;)
                ::pause();
        },
        std::chrono::milliseconds(2500));
    ASSERT_TRUE(end.timedOut);
    const int ticks = Count(end.stderrText, "tick\n");
    ASSERT_GT(ticks, 3);

    const RecordedFile file(TheRecording());
    EXPECT_EQ(file.samples, Counting({ticks}));
    EXPECT_EQ(file.events, Words("CONNECTED START"));
    ASSERT_FALSE(file.lines.empty());
    EXPECT_TRUE(file.lines.back().ends_with(',')) << "the last row is whole";
}

TEST_F(RecordingEndToEnd, StopStartAndClearKeepOneFileWhoseRowsFollowTheRun) {
    StartSim({});
    ThreadPause pause;
    Terminal t(m_port, m_folder.string(), false, pause);
    t.panel.Connect();
    t.sampling.Start();
    for (int i = 0; i < 3; ++i)
        t.sampling.Tick();
    t.sampling.Stop();
    t.sampling.Clear();
    t.sampling.Start();
    for (int i = 0; i < 2; ++i)
        t.sampling.Tick();
    t.sampling.Stop();
    t.panel.Report(RunEvent::Plain(RunEventKind::End));

    const RecordedFile file(TheRecording());
    EXPECT_EQ(file.samples, Counting({3, 2}));
    EXPECT_EQ(file.events, Words("CONNECTED START STOP CLEAR START STOP END"));
    // Reopened, the run keeps its five samples one after the other.
    const std::unique_ptr<RecordingFileSystem> files = MakeSystemRecordingFileSystem();
    const RecordingLoad load = RecordingReader::Open(TheRecording().string(), *files);
    ASSERT_NE(load.recording, nullptr) << load.error;
    EXPECT_EQ(load.recording->Size(), 5u);
    EXPECT_TRUE(load.notes.empty());
}

TEST_F(RecordingEndToEnd, AFolderThatCannotBeMadeStopsRecordingAndNotSampling) {
    StartSim({});
    // A file where the folder's parent should be: no one, root included, can make the folder.
    m_folder = m_dir / "a-file" / "recordings";
    std::ofstream(m_dir / "a-file") << "not a folder\n";
    NoPause pause;
    Terminal t(m_port, m_folder.string(), false, pause);
    t.panel.Connect();
    t.sampling.Start();
    for (int i = 0; i < 3; ++i)
        t.sampling.Tick();
    // The folder is made on the recorder's thread: the failure shows from the next tick on.
    t.recorder.WaitUntilWritten();
    t.sampling.Tick();

    EXPECT_EQ(t.temperature.points.size(), 4u);
    EXPECT_EQ(Count(t.log.Joined(), "notice:Recording stopped: "), 1) << t.log.Joined();
    EXPECT_EQ(Count(t.log.Joined(), "message:"), 0);
}

TEST_F(RecordingEndToEnd, AFullFileSystemStopsRecordingAndNotSampling) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    StartSim({});
    const fs::path small = m_dir / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    m_mounted = true;
    m_folder = small / "recordings";
    NoPause pause;
    Terminal t(m_port, m_folder.string(), false, pause);
    t.panel.Connect();
    t.sampling.Start();
    t.sampling.Tick();
    // What is left of the file system goes to another file; the recording's own block has room
    // for a few dozen rows more.
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(512, 'x');
        for (int i = 0; i < 64 && filler; ++i)
            filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush();
    }
    int ticks = 1;
    while (t.log.Joined().find("notice:Recording stopped: ") == std::string::npos && ticks < 400) {
        t.recorder.WaitUntilWritten();
        t.sampling.Tick();
        ++ticks;
    }
    for (int i = 0; i < 3; ++i, ++ticks)
        t.sampling.Tick();

    EXPECT_NE(t.log.Joined().find("notice:Recording stopped: "), std::string::npos);
    EXPECT_EQ(t.temperature.points.size(), static_cast<std::size_t>(ticks));
    EXPECT_EQ(Count(t.log.Joined(), "message:"), 0);
    const RecordedFile file(TheRecording());
    EXPECT_LT(file.samples.size(), static_cast<std::size_t>(ticks));
    EXPECT_EQ(file.samples, Counting({static_cast<int>(file.samples.size())}));
}

}  // namespace
}  // namespace pidterm::test
