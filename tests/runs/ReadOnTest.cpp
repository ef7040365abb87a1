// A recording still being written, listed again after it grew: read on from where the last read
// left it, the rows it gives are those of the whole file read anew, however the file was cut
// between the reads; a file replaced instead of grown is read whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingSteps.h"
#include "RunsFolder.h"
#include "StepRecording.h"

namespace pidterm::test {
namespace {

const StepResponseSettings kBand{0.03, 0.4, 20, 20, 2};

// A live run of four steps, one saved while sampling ran (its samples' times go on from those
// before it), with a row the reader leaves out early on (what it has noted by a restart must be
// noted again after it), its sample seconds running ahead of the events' wall clock so far that
// a SAVE is stamped before the sample ahead of it, and the ticks a little late at times.
std::string LiveRun(const std::string& firstGain = "40") {
    StepRecording run(60, "/dev/ttyUSB3", 1.02);
    run.Jitter(3);
    run.Step({80, firstGain, "3", "10", 60, 12, 4});
    run.Step({70, "55", "1", "0", 50, 20, 0});
    run.Step({90, "45", "2", "5", 70, 10, 3});
    run.Step({65, "50", "2", "20", 40, 15, 2, false});
    std::string text = run.Text(false);
    const std::size_t third = text.find('\n', text.find('\n', text.find('\n') + 1) + 1);
    return text.insert(third + 1, "not,a,row\n");
}

enum class CutAt { LineEnd, MidRow, AfterSave };

// Where a read saw the file end: the line end `fraction` of the way into `text`, a dozen bytes
// into the line after it, or the end of the next SAVE's line, before its step's first sample.
std::size_t Cut(const std::string& text, double fraction, CutAt at) {
    const auto from = static_cast<std::size_t>(fraction * text.size());
    const std::size_t end =
        text.find('\n', at == CutAt::AfterSave ? text.find("SAVE", from) : from);
    return at == CutAt::MidRow ? end + 12 : end + 1;
}

RunsFiles::Entry Listed(const RunsFolder& folder, const std::string& name) {
    const auto path = folder.PathOf(name);
    return {name, std::filesystem::file_size(path),
            static_cast<std::int64_t>(
                std::filesystem::last_write_time(path).time_since_epoch().count())};
}

struct Growth {
    const char* what;
    std::vector<std::pair<double, CutAt>> cuts;  // where each read saw the file end, in order
};

class ReadOnGrowth : public ::testing::TestWithParam<Growth> {};

TEST_P(ReadOnGrowth, GivesTheRowsOfTheWholeFileAtEveryRead) {
    RunsFolder folder;
    const std::string whole = LiveRun();
    std::string written;
    RecordingSteps before;
    bool first = true;
    std::vector<std::size_t> ends;
    for (const auto& [fraction, at] : GetParam().cuts)
        ends.push_back(Cut(whole, fraction, at));
    ends.push_back(whole.size());
    for (const std::size_t end : ends) {
        SCOPED_TRACE(end);
        folder.Append("live.csv", whole.substr(written.size(), end - written.size()));
        written = whole.substr(0, end);
        const RunsFiles::Entry entry = Listed(folder, "live.csv");
        const RecordingSteps anew =
            RecordingSteps::Read(*folder.files, folder.Folder(), entry, kBand);
        const RecordingSteps readOn =
            first ? anew
                  : RecordingSteps::ReadOn(*folder.files, folder.Folder(), entry, kBand, before);
        EXPECT_EQ(readOn, anew);
        if (!first && before.readOn) {
            // The rows before the point are taken from what was read before, not read again.
            RecordingSteps marked = before;
            for (RunStep& row : marked.steps)
                row.port = "kept";
            const RecordingSteps kept =
                RecordingSteps::ReadOn(*folder.files, folder.Folder(), entry, kBand, marked);
            for (std::size_t i = 0; i < kept.steps.size(); ++i)
                EXPECT_EQ(kept.steps[i].port == "kept", i < before.readOn->stepsKept) << i;
        }
        before = readOn;
        first = false;
    }
    EXPECT_EQ(before.steps.size(), 4u);
    ASSERT_TRUE(before.readOn);
    // The last step was saved while sampling ran: its times are still those of the step before.
    EXPECT_EQ(before.readOn->stepsKept, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Appends, ReadOnGrowth,
    ::testing::Values(
        Growth{"in two, cut in a row", {{0.45, CutAt::MidRow}}},
        Growth{"in three, on a line end then in a row",
               {{0.3, CutAt::LineEnd}, {0.7, CutAt::MidRow}}},
        Growth{"in four, each cut in a row",
               {{0.2, CutAt::MidRow}, {0.5, CutAt::MidRow}, {0.8, CutAt::MidRow}}},
        Growth{"before the first step, then in the last",
               {{0.05, CutAt::MidRow}, {0.9, CutAt::LineEnd}}},
        Growth{"three times within the last step",
               {{0.88, CutAt::MidRow}, {0.92, CutAt::LineEnd}, {0.96, CutAt::MidRow}}},
        Growth{"each time a step was saved and not yet sampled",
               {{0.3, CutAt::AfterSave}, {0.55, CutAt::AfterSave}, {0.8, CutAt::AfterSave}}}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(ReadOn, AFileReplacedRatherThanGrownIsReadWhole) {
    struct Replacement {
        const char* what;
        std::string text;
    };
    const std::string old = LiveRun("40");
    const Replacement replacements[] = {
        // The same bytes but for the first step's gain, and as long.
        {"the same size", LiveRun("41")},
        {"larger", LiveRun("41") + "2026-12-13T14:30:00.000+01:00,,,,,,,,,END\r\n"},
        {"shorter than the point", old.substr(0, old.size() / 3)},
    };
    for (const Replacement& r : replacements) {
        SCOPED_TRACE(r.what);
        RunsFolder folder;
        folder.Write("run.csv", old);
        const RecordingSteps before =
            RecordingSteps::Read(*folder.files, folder.Folder(), Listed(folder, "run.csv"), kBand);
        ASSERT_TRUE(before.readOn);
        folder.Write("run.csv", r.text);
        const RunsFiles::Entry entry = Listed(folder, "run.csv");
        EXPECT_EQ(RecordingSteps::ReadOn(*folder.files, folder.Folder(), entry, kBand, before),
                  RecordingSteps::Read(*folder.files, folder.Folder(), entry, kBand));
    }
}

}  // namespace
}  // namespace pidterm::test
