// A folder scanned for its runs: what the index knows unchanged comes from it, a file appended
// to, replaced or deleted since is seen, and a recording that cannot be read is one entry saying
// why while the rest are listed.

#include <gtest/gtest.h>

#include <filesystem>

#include "RunsFolder.h"
#include "RunsIndex.h"
#include "RunsScan.h"
#include "StepRecording.h"

namespace pidterm::test {
namespace {

// Scans a temporary folder repeatedly and changes its files in between, to see which recordings
// are read and which come from the index. The index that one scan leaves in the folder is the
// input of the next, so most tests begin with a scan made only to write it. The counters read and
// fromIndex and the flag indexWritten then tell what the following scan did. The last two tests
// need no prepared folder: they check the summary's wording and a folder that does not exist.
std::string OneStep(double to, double seconds = 100) {
    StepRecording run;
    run.Step({to, "50", "2", "20", seconds});
    return run.Text();
}

class RunsScanTest : public ::testing::Test {
protected:
    // Runs before each test on a new fixture, so every test starts with three recordings of one
    // step and no index.
    void SetUp() override {
        folder.Write("a.csv", OneStep(70));
        folder.Write("b.csv", OneStep(80));
        folder.Write("c.csv", OneStep(90));
    }

    // The default options are used each time, so the index of one scan fits the next.
    RunsScanResult Scan() { return RunsScan::Run(*folder.files, folder.Folder(), {}); }

    // Gives 0 for a name not listed as well as for a recording without steps, so a test should
    // expect a count above 0.
    static std::size_t Steps(const RunsScanResult& scan, const std::string& name) {
        for (const RecordingSteps& r : scan.recordings)
            if (r.file.name == name) return r.steps.size();
        return 0;
    }

    RunsFolder folder;
};

TEST_F(RunsScanTest, TheSecondScanComesFromTheIndexAlone) {
    const RunsScanResult first = Scan();
    EXPECT_EQ(first.read, 3u);
    EXPECT_TRUE(first.indexWritten);
    const RunsScanResult second = Scan();
    // Nothing changed, so nothing is read and the index is not written again.
    EXPECT_EQ(second.read, 0u);
    EXPECT_EQ(second.fromIndex, 3u);
    EXPECT_FALSE(second.indexWritten);
    // Comparing whole results shows that the steps and their figures pass through the index
    // without loss.
    EXPECT_EQ(second.recordings, first.recordings);
}

TEST_F(RunsScanTest, AFileAppendedToIsReadAgain) {
    Scan();
    StepRecording longer;
    longer.Step({70, "50", "2", "20", 100});
    longer.Step({75, "50", "2", "20", 100});
    folder.Write("a.csv", longer.Text());  // the same run, a step further on
    const RunsScanResult scan = Scan();
    EXPECT_EQ(scan.read, 1u);
    EXPECT_EQ(Steps(scan, "a.csv"), 2u);
    // The scan before this one must have stored the longer a.csv, or it would be read once more
    // here.
    EXPECT_EQ(Scan().read, 0u);
    // Read on from where the index left it, as the whole folder read without an index.
    std::filesystem::remove(folder.PathOf(RunsIndex::kFileName));
    // With the index gone all three files are read from the start, and the result must equal the
    // one built on the index.
    EXPECT_EQ(scan.recordings, Scan().recordings);
}

TEST_F(RunsScanTest, AFileReplacedBySameSizeIsKnownByItsTime) {
    Scan();
    const auto size = std::filesystem::file_size(folder.PathOf("a.csv"));
    // Another run of the same length: only its proportional gain differs.
    std::string other = OneStep(70);
    // The search resumes at the place just replaced, where PG=57 no longer matches, so the loop
    // moves on and ends. Five characters replace five, which keeps the file's length.
    for (std::size_t at = 0; (at = other.find("PG=50", at)) != std::string::npos;)
        other.replace(at, 5, "PG=57");
    folder.Write("a.csv", other);
    // Two quick writes could get the same modification time from the file system, and the size is
    // the same too, so the time is moved on explicitly.
    folder.Touch("a.csv", 5);
    // If the size differed, the scan could notice the file by that, and the test would say nothing
    // about the time.
    ASSERT_EQ(std::filesystem::file_size(folder.PathOf("a.csv")), size);
    const RunsScanResult scan = Scan();
    EXPECT_EQ(scan.read, 1u);
    EXPECT_EQ(scan.recordings[0].steps.at(0).propGain, "57");
}

TEST_F(RunsScanTest, AFileDeletedLeavesTheListAndTheIndex) {
    Scan();
    std::filesystem::remove(folder.PathOf("b.csv"));
    const RunsScanResult scan = Scan();
    ASSERT_EQ(scan.recordings.size(), 2u);
    EXPECT_EQ(scan.read, 0u);
    // No file was read, yet the index must be written, because it still lists b.csv.
    EXPECT_TRUE(scan.indexWritten);
    const auto index =
        RunsIndex::Read(*folder.files->ReadText(folder.Folder(), RunsIndex::kFileName), {});
    ASSERT_TRUE(index);
    EXPECT_EQ(index->size(), 2u);
}

TEST_F(RunsScanTest, ADamagedIndexCountsAsNone) {
    Scan();
    std::string index = *folder.files->ReadText(folder.Folder(), RunsIndex::kFileName);
    index.insert(index.size() / 2, "\t");  // a field too many on the line it falls in
    folder.Write(RunsIndex::kFileName, index);
    const RunsScanResult scan = Scan();
    EXPECT_EQ(scan.read, 3u);
    // The scan that found the damage has also replaced the index with a good one.
    EXPECT_EQ(Scan().read, 0u);
}

TEST_F(RunsScanTest, ABandChangedReadsEveryRecordingAgain) {
    Scan();
    RunsScan::Options wider;
    // The steps' figures depend on the settling band, so those stored for another band cannot be
    // reused, although no file has changed.
    wider.settings.bandMinimum = 1;
    EXPECT_EQ(RunsScan::Run(*folder.files, folder.Folder(), wider).read, 3u);
}

TEST_F(RunsScanTest, ARecordingThatCannotBeReadIsOneEntrySayingWhy) {
    const std::string whole = OneStep(70);
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // a part of the reason
        const char* note;
    } cases[] = {
        {"header-cut.csv", whole.substr(0, 40) + "x", "not a recording", ""},
        {"empty.csv", "", "empty", ""},
        {"row-cut.csv", whole.substr(0, whole.size() - 30), "", "incomplete"},
    };
    for (const Case& c : cases)
        folder.Write(c.name, c.text);
    const RunsScanResult scan = Scan();
    // The three from SetUp and the three added here: a bad file neither ends the scan nor hides
    // the others.
    ASSERT_EQ(scan.recordings.size(), 6u);
    EXPECT_EQ(Steps(scan, "b.csv"), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = std::find_if(scan.recordings.begin(), scan.recordings.end(),
                                        [&](const auto& r) { return r.file.name == c.name; });
        ASSERT_NE(found, scan.recordings.end());
        if (*c.error != '\0') {
            EXPECT_NE(found->error.find(c.error), std::string::npos) << found->error;
            // The reason names the file, so it can be understood apart from its entry.
            EXPECT_NE(found->error.find(c.name), std::string::npos) << found->error;
        } else {
            EXPECT_EQ(found->error, "");
            EXPECT_EQ(found->steps.size(), 1u);
            EXPECT_NE(found->note.find(c.note), std::string::npos) << found->note;
        }
    }
    // Kept in the index as they are, reasons and all.
    const RunsScanResult again = Scan();
    // An unreadable file counts as known too, and is not tried again while it stays unchanged.
    EXPECT_EQ(again.read, 0u);
    EXPECT_EQ(again.recordings, scan.recordings);
}

TEST(RunsScan, TheSummaryCountsInTheOperatorsWords) {
    RunsScanResult result;
    // Empty recordings will do: the summary takes their number from the list, and the number of
    // steps from its second argument. Only 1 takes the singular, so 0 gives "0 steps".
    result.recordings.resize(1);
    result.read = 1;
    EXPECT_EQ(RunsScan::Summary(result, 1), "1 recording, 1 step (1 read, 0 from the index)");
    result.recordings.resize(2);
    result.fromIndex = 1;
    EXPECT_EQ(RunsScan::Summary(result, 0), "2 recordings, 0 steps (1 read, 1 from the index)");
}

TEST(RunsScan, AFolderThatCannotBeListedSaysSo) {
    const auto files = MakeSystemRunsFiles();
    // The failure comes back in the result's error, not as an exception, which would fail this
    // test.
    const RunsScanResult scan = RunsScan::Run(*files, "/no/such/folder/here", {});
    EXPECT_NE(scan.error, "");
    EXPECT_TRUE(scan.recordings.empty());
}

}  // namespace
}  // namespace pidterm::test
