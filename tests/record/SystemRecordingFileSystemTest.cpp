// The platform's files under the recorder and the reader, in a scratch folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "FileRunRecorder.h"
#include "RecordingReader.h"
#include "RecordingRow.h"

namespace pidterm {
namespace {

namespace fs = std::filesystem;

// Runs the recorder and the reader against real files instead of a fake. Each test gets a fresh
// scratch folder, the system's file access and the system clock. Recorder tests add events, wait
// until the writing is done and then look at the recorder's state or open the file; the others go
// straight to the reader. The recorders are locals of the tests, so they are gone before the
// fixture removes the folder.
class SystemRecordingFileSystemTest : public ::testing::Test {
protected:
    SystemRecordingFileSystemTest() {
        std::random_device random;
        // create_directory returns false when the name already exists, so a clash draws another
        // number and two runs never share a folder.
        do {
            folder = fs::temp_directory_path() / ("pidterm-record-" + std::to_string(random()));
        } while (!fs::create_directory(folder));
    }
    ~SystemRecordingFileSystemTest() override {
        std::error_code ignored;
        // One test takes the write permission away, and without it the folder's contents could not
        // be deleted. The error_code overloads keep a failed clean-up from throwing out of the
        // destructor.
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    std::string Path(const std::string& relative) const { return (folder / relative).string(); }

    fs::path folder;
    std::unique_ptr<RecordingFileSystem> files = MakeSystemRecordingFileSystem();
    SystemRecordingClock clock;
};

ParamsRead Read() {
    return {"60", "50", "2", "20", "1000", "600", "100", "10", "1000", "4"};
}

TEST_F(SystemRecordingFileSystemTest, ARunBeingRecordedOpensWithWhatItHolds) {
    FileRunRecorder recorder(Path("data/recordings"), {*files, clock});
    recorder.AddEvent(RunEvent::Connected("/dev/pts/3", Read()));
    recorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
    for (int x = 0; x < 100; ++x)
        recorder.AddSample({x, 20 + x / 16.0, 1, 2, 3});
    // The rows must be in the file before the reader opens it below, while the run is still going
    // on.
    recorder.WaitUntilWritten();
    ASSERT_TRUE(recorder.Recording()) << recorder.Notice();
    EXPECT_EQ(fs::path(recorder.Path()).parent_path(), folder / "data/recordings");
    // The port's slash becomes a dash in the file name: /dev/pts/3 gives pts-3.
    EXPECT_NE(recorder.Path().find("_pts-3.csv"), std::string::npos);

    RecordingLoad load = RecordingReader::Open(recorder.Path(), *files);
    ASSERT_TRUE(load.recording) << load.error;
    EXPECT_EQ(load.recording->Size(), 100u);
    EXPECT_EQ(load.recording->Events().size(), 2u);

    recorder.AddEvent(RunEvent::Plain(RunEventKind::End));
    EXPECT_FALSE(recorder.Recording());
    // There is no second wait, so this also expects the END row to be in the file by the time it
    // is opened.
    load = RecordingReader::Open(recorder.Path(), *files);
    ASSERT_TRUE(load.recording);
    EXPECT_EQ(load.recording->Events().back().event.kind, RunEventKind::End);
}

TEST_F(SystemRecordingFileSystemTest, AFolderThatCannotBeMadeStopsRecording) {
    // A plain file with the parent's name makes creating the folder fail for any user, root
    // included. The temporary stream closes at the end of the statement.
    std::ofstream(folder / "taken") << "a file where the folder should be";
    FileRunRecorder recorder(Path("taken/recordings"), {*files, clock});
    recorder.AddEvent(RunEvent::Connected("COM5", Read()));
    recorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
    recorder.AddSample({0, 20, 1, 2, 3});
    recorder.WaitUntilWritten();
    EXPECT_FALSE(recorder.Recording());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The system's reason after the colon is left open.
    EXPECT_EQ(
        recorder.Notice().rfind(
            "Recording stopped: cannot create the folder " + Path("taken/recordings") + ": ", 0),
        0u)
        << recorder.Notice();
}

TEST_F(SystemRecordingFileSystemTest, AFolderThatCannotBeWrittenStopsRecording) {
    // Execute permission stays so that the folder can still be entered; only creating files in it
    // should fail.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not bind every user, so a trial file shows whether the refusal can happen
    // here at all.
    if (std::ofstream(folder / "probe")) {
        GTEST_SKIP() << "this user may write into a read-only folder (root, or Windows)";
    }
    FileRunRecorder recorder(folder.string(), {*files, clock});
    recorder.AddEvent(RunEvent::Connected("/dev/ttyUSB0", Read()));
    recorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
    recorder.WaitUntilWritten();
    EXPECT_FALSE(recorder.Recording());
    EXPECT_NE(recorder.Notice().find("_ttyUSB0.csv: Permission denied"), std::string::npos)
        << recorder.Notice();
}

TEST_F(SystemRecordingFileSystemTest, AMissingFileIsSaidSo) {
    const RecordingLoad load = RecordingReader::Open(Path("none.csv"), *files);
    EXPECT_FALSE(load.recording);
    // The reason is the system's own words: "No such file or directory." on Linux.
    EXPECT_EQ(load.error.rfind("Cannot read " + Path("none.csv") + ": ", 0), 0u) << load.error;
    // Longer than the prefix and the full stop together means that the system's reason is not
    // empty.
    EXPECT_GT(load.error.size(), ("Cannot read " + Path("none.csv") + ": .").size());
}

// Lines across the reader's 1 MB blocks and the series' 65536-point chunks.
TEST_F(SystemRecordingFileSystemTest, ALargeFileReadsBackWhole) {
    constexpr int kRows = 300000;
    std::string bytes(RecordingRow::kHeader);
    for (int x = 0; x < kRows; ++x) {
        // Each column follows from x by its own formula, so a lost, doubled or shifted row shows
        // up as a wrong value. Sixteenths and halves are exact in binary, which allows exact
        // comparison below.
        RecordingRow::AppendSample(bytes, {1797167109000 + x * 200, 60}, x * 200,
                                   {x, 20 + (x % 4000) / 16.0, x * 0.5, -double(x), double(x % 7)},
                                   "60", "10");
    }
    // Binary mode keeps the line ends as they were built on every platform.
    std::ofstream(folder / "large.csv", std::ios::binary) << bytes;
    const RecordingLoad load = RecordingReader::Open(Path("large.csv"), *files);
    ASSERT_TRUE(load.recording) << load.error;
    const Recording& r = *load.recording;
    ASSERT_EQ(r.Size(), std::size_t{kRows});
    EXPECT_TRUE(load.notes.empty());
    // Both sides of the first chunk boundary, the last point of the second chunk, one inside a
    // later chunk, and the last row.
    for (int x : {0, 65535, 65536, 131071, 200001, kRows - 1}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(r.Temperature().YAt(x), 20 + (x % 4000) / 16.0);
        EXPECT_EQ(r.Proportional().YAt(x), x * 0.5);
        EXPECT_EQ(r.Integral().YAt(x), -x);
        EXPECT_EQ(r.Differential().YAt(x), x % 7);
        EXPECT_EQ(r.Seconds().YAt(x), x * 200 / 1000.0);
    }
    // The integral is -x, so the minimum over the whole range is in the last row, -299999, and the
    // search has to reach the final chunk.
    EXPECT_EQ(r.Integral().RangeExtremes(0, kRows).min, -(kRows - 1));
}

}  // namespace
}  // namespace pidterm
