// A recorder killed with SIGKILL mid-run: every row it was handed a second before is in the file,
// because its writer hands rows to the operating system within a tenth of a second without being
// asked; the once-a-second sync only guards against a power cut.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "FileRunRecorder.h"
#include "RecordingReader.h"

namespace pidterm {
namespace {

namespace fs = std::filesystem;

constexpr int kSamples = 250;

[[noreturn]] void RecordThenWait(const fs::path& folder, int ready) {
    const auto files = MakeSystemRecordingFileSystem();
    SystemRecordingClock clock;
    FileRunRecorder recorder(folder.string(), {*files, clock});
    recorder.AddEvent(RunEvent::Connected(
        "/dev/pts/3", {"60", "50", "2", "20", "1000", "600", "100", "10", "1000", "4"}));
    recorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
    for (int x = 0; x < kSamples; ++x)
        recorder.AddSample({x, 20 + x / 16.0, 1, 2, 3});
    // Nothing waits for the writer: what it has not written by the kill is lost.
    const char done = 'y';
    (void)!::write(ready, &done, 1);
    for (;;)
        ::pause();
}

TEST(RecorderKill, ASigkillLosesNoRowHandedOverASecondBefore) {
    std::random_device random;
    const fs::path folder =
        fs::temp_directory_path() / ("pidterm-kill-" + std::to_string(random()));
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        RecordThenWait(folder, pipe[1]);
    }
    ::close(pipe[1]);
    char done = 0;
    ASSERT_EQ(::read(pipe[0], &done, 1), 1);
    ::close(pipe[0]);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(done, 'y');

    std::vector<fs::path> recordings;
    for (const auto& entry : fs::directory_iterator(folder))
        recordings.push_back(entry.path());
    ASSERT_EQ(recordings.size(), 1u);
    const auto files = MakeSystemRecordingFileSystem();
    const RecordingLoad load = RecordingReader::Open(recordings[0].string(), *files);
    ASSERT_TRUE(load.recording) << load.error;
    EXPECT_EQ(load.recording->Size(), std::size_t{kSamples});
    EXPECT_TRUE(load.notes.empty());
    EXPECT_EQ(load.recording->Events().size(), 2u);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace pidterm
