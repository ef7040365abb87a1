// A recording's read tells how far it has got and stops when asked, between its blocks: so a
// window can show a progress bar and its Cancel, while the read runs on a thread of its own.

#include <gtest/gtest.h>

#include <stop_token>
#include <utility>
#include <vector>

#include "FakeRecordingServices.h"
#include "RecordingReader.h"
#include "RecordingRow.h"

namespace pidterm {
namespace {

constexpr std::uint64_t kBlock = 1024 * 1024;

// A recording of a little over three blocks: the reader takes it in four reads.
std::string ThreeBlockRecording() {
    std::string text(RecordingRow::kHeader);
    for (std::int64_t x = 0; text.size() < 3 * kBlock + 1000; ++x) {
        RecordingRow::AppendSample(text, {1797167109000 + x * 200, 60}, x * 200,
                                   {x, 20.0 + static_cast<double>(x % 100) / 10, 1, -2, 3}, "60",
                                   "10");
    }
    return text;
}

struct Read {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;  // done, total
    RecordingLoad load;
};

// Reads `bytes` as run.csv; the stop is requested before the read when `stopAtReport` is 0,
// from the report of that number (1 the first) otherwise, and never when it is -1.
Read ReadStoppingAt(const std::string& bytes, int stopAtReport) {
    test::FakeRecordingFileSystem files;
    files.files["run.csv"].bytes = bytes;
    std::stop_source stop;
    if (stopAtReport == 0) stop.request_stop();
    Read read;
    read.load = RecordingReader::Open("run.csv", files, stop.get_token(),
                                      [&](std::uint64_t done, std::uint64_t total) {
                                          read.reports.emplace_back(done, total);
                                          if (static_cast<int>(read.reports.size()) == stopAtReport)
                                              stop.request_stop();
                                      });
    return read;
}

TEST(RecordingReadProgress, ReportsEachBlockOfTheFileSizeAndStopsAtTheNextWhenAsked) {
    const std::string bytes = ThreeBlockRecording();
    const std::uint64_t size = bytes.size();
    const struct {
        const char* when;
        int stopAtReport;
        std::vector<std::uint64_t> reportedDone;
        bool opens;
    } rows[] = {
        {"before the read begins", 0, {}, false},
        {"after the first block, mid-file", 1, {kBlock}, false},
        {"as the last block is reported", 4, {kBlock, 2 * kBlock, 3 * kBlock, size}, false},
        {"never: the run opens whole", -1, {kBlock, 2 * kBlock, 3 * kBlock, size}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        const Read read = ReadStoppingAt(bytes, row.stopAtReport);
        std::vector<std::uint64_t> done;
        for (const auto& [reached, total] : read.reports) {
            done.push_back(reached);
            EXPECT_EQ(total, size);
        }
        EXPECT_EQ(done, row.reportedDone);
        EXPECT_EQ(read.load.recording != nullptr, row.opens);
        EXPECT_EQ(read.load.cancelled, !row.opens);
        EXPECT_EQ(read.load.error, "") << "a stopped read is no failure";
        EXPECT_TRUE(read.load.notes.empty());
    }
}

}  // namespace
}  // namespace pidterm
