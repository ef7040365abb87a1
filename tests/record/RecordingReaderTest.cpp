// Opening recordings: what the recorder wrote comes back exactly, and any other bytes give a
// message naming the file and the line instead of a crash.

#include <gtest/gtest.h>

#include <random>

#include "FakeRecordingServices.h"
#include "FileRunRecorder.h"
#include "RecordingReader.h"
#include "RecordingRow.h"

namespace pidterm {
namespace {

using std::chrono::milliseconds;

const std::string kHeader(RecordingRow::kHeader);

// Feeds `bytes` in pieces of `piece` bytes, the last one shorter, or in one go when `piece` is 0.
// The added 1 keeps the step above zero for empty input, where Feed is not called at all and
// Finish alone decides the result.
RecordingLoad Load(std::string_view bytes, std::size_t piece = 0) {
    RecordingReader reader("run.csv");
    if (piece == 0) piece = bytes.size() + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reader.Feed(bytes.substr(at, piece));
    return reader.Finish();
}

// Sample `x` of a run that begins at 14:05:09.000 local time with a sample each 200 ms: x = 1 is
// stamped 14:05:09.200 and states 0.2 seconds. Two calls with the same `x` therefore give the same
// seconds, and a smaller `x` later in the file makes them go back.
std::string SampleRow(std::int64_t x, double t, std::string_view setPoint = "60") {
    std::string row;
    RecordingRow::AppendSample(row, {1797167109000 + x * 200, 60}, x * 200, {x, t, 1, -2, 3},
                               setPoint, "10");
    return row;
}

// The values are compared as exact doubles, with no tolerance.
std::vector<double> Ys(const SeriesStore& store) {
    std::vector<double> ys;
    for (std::size_t i = 0; i < store.Size(); ++i)
        ys.push_back(store.YAt(i));
    return ys;
}

// The regulation range stays "10", so between two of these only the set point can begin a new
// reference.
ParamsRead Read(std::string setPoint) {
    return {std::move(setPoint), "50", "2", "20", "1000", "600", "100", "10", "1000", "4"};
}

// A run through the recorder: samples, an alarm raised, acknowledged and cleared, STOP/START, a
// CLEAR, a SAVE that moves the set point, a refused value and the lost link, the link back and a
// save cut off by a second loss. Keeps what it reported to compare with what is read back.
struct RecordedRun {
    test::FakeRecordingClock clock;
    test::FakeRecordingFileSystem files;
    std::vector<double> temperatures;
    std::vector<TimedRunEvent> events;  // position and event only

    // The last event is a lost link, for which AddEvent waits until the writer has written and
    // synced the rows, so the file is complete when Bytes or a test looks at it.
    RecordedRun() {
        // Room for the whole run handed over at once.
        FileRunRecorder recorder("/rec", {files, clock}, 1 << 17);
        // The fixed seed gives the same run each time. Temperatures are 60 plus sixteenths from
        // -250 to 250, which a double holds exactly.
        std::mt19937 random(3);
        std::uniform_int_distribution<int> fraction(-4000, 4000);
        std::int64_t x = 0;
        auto event = [&](RunEvent e) {
            // The position is the number of samples before the event, so an event at 5000 stands
            // between samples 4999 and 5000. Time and seconds stay zero here and are not compared
            // in the loop over events.
            events.push_back({temperatures.size(), 0, {}, e});
            recorder.AddEvent(e);
        };
        auto sample = [&](int count) {
            for (int n = 0; n < count; ++n, ++x) {
                // The steps go 200, 201, 202 ms and round again, so the first samples fall at 0.2,
                // 0.401 and 0.603 s after START. Uneven steps show that seconds come from the rows
                // and not from a fixed interval.
                clock.Advance(milliseconds(200 + n % 3));
                const double t = 60 + fraction(random) / 16.0;
                temperatures.push_back(t);
                // 1.0 / 3 has no short decimal form: it comes back equal only if the recorder
                // writes enough digits for the exact double.
                recorder.AddSample({x, t, t * 3, -t, 1.0 / 3});
            }
        };
        event(RunEvent::Connected("/dev/pts/3", Read("60")));
        clock.Advance(milliseconds(3000));
        event(RunEvent::Plain(RunEventKind::Start));
        sample(4000);
        event(RunEvent::Alarm("ABOVE", "RAISED", "62.5"));
        sample(500);
        event(RunEvent::Alarm("ABOVE", "ACKNOWLEDGED", "63"));
        sample(500);
        event(RunEvent::Alarm("ABOVE", "CLEARED", "59.25"));
        event(RunEvent::Plain(RunEventKind::Stop));
        event(RunEvent::Save({"80", "10", "50", "2", "20", "1000", "600", "100", "1000"},
                             Read("80")));
        event(RunEvent::Plain(RunEventKind::Clear));
        // The sample number starts again at 0 after a CLEAR, so the file holds the numbers 0 to
        // 4999 twice. The reader cannot use them as X without laying the parts over each other.
        x = 0;
        event(RunEvent::Plain(RunEventKind::Start));
        // With the 5000 samples before, this makes 75000, which fit in the queue of 131072 even if
        // the writer has taken none. A full queue would stop the recording.
        sample(70000);
        event(RunEvent::Plain(RunEventKind::Stop));
        event(RunEvent::Refused("IG", "x", "ERR!"));
        event(RunEvent::Plain(RunEventKind::LinkLost));
        // A run kept after a lost link that cut a save off.
        event(RunEvent::Reconnected("/dev/pts/3", Read("80")));
        event(RunEvent::SaveCut({"90", "10", "50", "2", "20", "1000", "600", "100", "1000"}, 2));
        // No sample follows the reconnection or the cut save, so the 90 that was sent must not
        // show up as a reference.
        event(RunEvent::Plain(RunEventKind::LinkLost));
    }

    const std::string& Bytes() const { return files.Only().bytes; }
};

TEST(RecordingReader, ReadsBackWhatTheRecorderWrote) {
    const RecordedRun run;
    const std::string path = run.files.files.begin()->first;
    // `run` is const, so the reader works on a copy of its file system.
    test::FakeRecordingFileSystem files = run.files;
    const RecordingLoad load = RecordingReader::Open(path, files);
    ASSERT_TRUE(load.recording) << load.error;
    EXPECT_TRUE(load.notes.empty());
    const Recording& r = *load.recording;

    ASSERT_EQ(r.Size(), run.temperatures.size());
    EXPECT_EQ(Ys(r.Temperature()), run.temperatures);
    // X is the position in the run: the CLEAR does not fold the second part onto the first.
    EXPECT_EQ(r.Temperature().XAt(5000), 5000);
    EXPECT_EQ(r.Temperature().XAt(r.Size() - 1), double(r.Size() - 1));
    EXPECT_EQ(r.Proportional().YAt(7), run.temperatures[7] * 3);
    EXPECT_EQ(r.Integral().YAt(70000), -run.temperatures[70000]);
    EXPECT_EQ(r.Differential().YAt(123), 1.0 / 3);
    // The first sample is 200 ms after START; the third is at 200 + 201 + 202 = 603 ms.
    EXPECT_EQ(r.Seconds().YAt(0), 0.2);
    EXPECT_EQ(r.Seconds().YAt(2), 0.603);

    ASSERT_EQ(r.Events().size(), run.events.size());
    for (std::size_t i = 0; i < run.events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Events()[i].position, run.events[i].position);
        EXPECT_EQ(r.Events()[i].event, run.events[i].event);
    }
    // Seconds count from START, not from the first row. The clock begins at 14:05:09.000 and START
    // comes 3000 ms later, which is also the start expected below.
    EXPECT_EQ(r.Events()[0].seconds, -3.0);  // connected three seconds before the START
    EXPECT_EQ(r.Events()[1].seconds, 0.0);
    EXPECT_EQ(r.Start(), (RunTime{1797167112000, 60}));

    // A reference begins at the first sample whose set point or range differs from the one before.
    // The save is made after 5000 samples, so 80 holds from position 5000.
    const std::vector<Recording::Reference> references = {{0, "60", "10"}, {5000, "80", "10"}};
    EXPECT_EQ(r.References(), references);
    EXPECT_EQ(r.ReferenceAt(4999)->setPoint, "60");
    EXPECT_EQ(r.ReferenceAt(5000)->setPoint, "80");
    // No more than the live graphs take for as many points.
    SeriesStore live;
    // One live store is the measure for one series; the recording has five: temperature, the three
    // terms and seconds.
    for (std::size_t i = 0; i < r.Size(); ++i)
        live.Add(double(i), 20);
    EXPECT_LE(r.MemoryBytes(), 5 * live.MemoryBytes());
}

TEST(RecordingReader, GivesTheSameRunWhereverTheBytesAreSplit) {
    std::string bytes = kHeader;
    // The set point changes at sample 150, so the comparison of references has more than one entry
    // to get wrong.
    for (int x = 0; x < 300; ++x)
        bytes += SampleRow(x, 20 + x / 16.0, x < 150 ? "60" : "70");
    bytes += "2026-12-13T14:05:09.000+01:00,,,,,,,,,STOP\n";
    // An unknown event makes a note with a line number in it, which shows that lines are counted
    // alike however they are split.
    bytes += "2026-12-13T14:05:09.000+01:00,,,,,,,,,bad\n";
    const RecordingLoad whole = Load(bytes);
    ASSERT_TRUE(whole.recording);
    // A piece of 1 byte cuts inside every field and 1000 bytes hold many rows, so both the
    // carrying over of a partial line and several lines in one piece are covered.
    for (std::size_t piece : {1u, 2u, 7u, 64u, 1000u}) {
        SCOPED_TRACE(piece);
        const RecordingLoad split = Load(bytes, piece);
        ASSERT_TRUE(split.recording);
        EXPECT_EQ(Ys(split.recording->Temperature()), Ys(whole.recording->Temperature()));
        EXPECT_EQ(split.recording->Events(), whole.recording->Events());
        EXPECT_EQ(split.recording->References(), whole.recording->References());
        EXPECT_EQ(split.notes, whole.notes);
    }
}

TEST(RecordingReader, RefusesFilesThatAreNotRecordings) {
    struct Row {
        const char* what;
        std::string bytes;
        std::string error;
    };
    // The message quotes the header without its line feed, hence the length less one.
    const std::string notOne = "run.csv, line 1: not a recording (a recording's first line is " +
                               kHeader.substr(0, kHeader.size() - 1) + ").";
    const Row rows[] = {
        {"an empty file", "", "run.csv is empty: it holds no recording."},
        {"another CSV", "a,b,c\n1,2,3\n", notOne},
        {"the header with a column less",
         "time,seconds,sample,temperature,proportional,integral,differential,set_point,"
         "regulation_range\n",
         notOne},
        {"binary bytes",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\n\xFF\xFE",
                     13),
         notOne},
        {"one long line without an end", std::string(1 << 20, 'x'), notOne},
        {"a line end alone", "\n", notOne},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // In pieces of 4096 the line of 1048576 bytes arrives as 256 pieces with no line end among
        // them, and must still be refused as not a recording.
        const RecordingLoad load = Load(row.bytes, 4096);
        EXPECT_FALSE(load.recording);
        EXPECT_EQ(load.error, row.error);
    }
}

TEST(RecordingReader, ATornLastLineIsLeftOutAndSaidSo) {
    const std::string full = kHeader + SampleRow(0, 20.5) + SampleRow(1, 21.5625);
    // Cut inside the last row's temperature: 21.5625 would read as 21.56.
    const std::string torn = full.substr(0, full.size() - 15);
    const RecordingLoad load = Load(torn);
    ASSERT_TRUE(load.recording);
    EXPECT_EQ(load.recording->Size(), 1u);
    EXPECT_TRUE(load.tornLastLine);
    ASSERT_EQ(load.notes.size(), 1u);
    EXPECT_EQ(load.notes[0],
              "run.csv, line 3: the last line is incomplete (the file may still be being "
              "written); the run was opened without it.");
}

TEST(RecordingReader, AFileJustBegunOpensEmpty) {
    // Twenty bytes of the header are a beginning of it, so the file opens as an empty run with a
    // torn line. Text that does not begin like the header is refused instead.
    for (const std::string& bytes : {kHeader, kHeader.substr(0, 20)}) {
        SCOPED_TRACE(bytes);
        const RecordingLoad load = Load(bytes);
        ASSERT_TRUE(load.recording) << load.error;
        EXPECT_EQ(load.recording->Size(), 0u);
        EXPECT_EQ(load.tornLastLine, bytes != kHeader);
    }
}

TEST(RecordingReader, RowsWithABadFieldAreLeftOutAndCounted) {
    const std::string good = SampleRow(0, 20);
    // The 29 characters of the time and the comma after it.
    const std::string time = good.substr(0, 30);
    const std::string event = "2026-12-13T14:05:09.000+01:00,,,,,,,,,";
    struct Row {
        std::string line;
        const char* field;
    };
    // Besides broken text, the table refuses forms that some number parsers take: inf, nan and a
    // leading plus. An event row that states seconds is bad as well.
    const Row rows[] = {
        {"2026-12-13T14:05:09,0.2,0,20,1,-2,3,60,10,\n", "time"},
        {time + "0.2,0,20,1,-2,3,60,10\n", "number of fields"},
        {time + "0.2,0,20,1,-2,3,60,10,,\n", "number of fields"},
        {time + "x,0,20,1,-2,3,60,10,\n", "seconds"},
        {time + "0.2,1.5,20,1,-2,3,60,10,\n", "sample"},
        {time + "0.2,0,,1,-2,3,60,10,\n", "temperature"},
        {time + "0.2,0,20.5.1,1,-2,3,60,10,\n", "temperature"},
        {time + "0.2,0,inf,1,-2,3,60,10,\n", "temperature"},
        {time + "0.2,0,nan,1,-2,3,60,10,\n", "temperature"},
        {time + "0.2,0,20,1x,-2,3,60,10,\n", "proportional"},
        {time + "0.2,0,20,1,+2,3,60,10,\n", "integral"},
        {time + "0.2,0,20,1,-2,,60,10,\n", "differential"},
        {time + "0.2,0,20,1,-2,3,6%,10,\n", "set_point"},
        {time + "0.2,0,20,1,-2,3,60,1 0,\n", "regulation_range"},
        {event + "PAUSE\n", "event"},
        {"2026-12-13T14:05:09.000+01:00,0.2,,,,,,,,STOP\n", "seconds"},
        // More seconds than a run can have: the start they give would not fit.
        {time + "1e+21,0,20,1,-2,3,60,10,\n", "seconds"},
        {time + "-1.000001e+12,0,20,1,-2,3,60,10,\n", "seconds"},
        {std::string(100000, '7') + "\n", "line length"},
    };
    std::string bytes = kHeader + good;
    for (const Row& row : rows)
        bytes += row.line + SampleRow(1, 21);
    const RecordingLoad load = Load(bytes);
    ASSERT_TRUE(load.recording);
    EXPECT_EQ(load.skippedRows, std::size(rows));
    EXPECT_EQ(load.recording->Size(), std::size(rows) + 1);
    // X counts the rows kept: the twentieth has X 19 although its sample number is 1.
    EXPECT_EQ(load.recording->Temperature().XAt(std::size(rows)), double(std::size(rows)));
    EXPECT_TRUE(load.recording->Events().empty());
    ASSERT_EQ(load.notes.size(), 1u);
    EXPECT_EQ(load.notes[0],
              "run.csv: 19 rows with a bad field left out: line 3 (time), line 5 (number of "
              "fields), line 7 (number of fields), line 9 (seconds), line 11 (sample), ....");
    // The joint note names only the first five bad rows, so each one is loaded alone to see its
    // field named.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].line.substr(0, 80));
        const RecordingLoad one = Load(kHeader + rows[i].line);
        ASSERT_EQ(one.notes.size(), 1u);
        EXPECT_NE(one.notes[0].find(std::string("(") + rows[i].field + ")"), std::string::npos)
            << one.notes[0];
    }
}

// Seconds never go back in a recording: a row that goes back would fold the run onto itself and
// make a step look shorter than it was, so it is a bad row, said as such. The same seconds twice
// are not a step back.
TEST(RecordingReader, SecondsThatGoBackAreABadRowNotAShorterRun) {
    const RecordingLoad load =
        Load(kHeader + SampleRow(0, 20) + SampleRow(1, 21) + SampleRow(2, 22) + SampleRow(1, 23) +
             SampleRow(2, 24) + SampleRow(3, 25));
    ASSERT_TRUE(load.recording);
    EXPECT_EQ(load.skippedRows, 1u);
    EXPECT_EQ(load.recording->Size(), 5u);
    EXPECT_EQ(load.recording->Temperature().YAt(3), 24);
    ASSERT_EQ(load.notes.size(), 1u);
    EXPECT_NE(load.notes[0].find("line 5 (seconds)"), std::string::npos) << load.notes[0];
}

TEST(RecordingReader, TheMostSecondsARowMayStateStillGiveTheRunItsStart) {
    // The limit itself is accepted on both sides; the table of bad fields has values just beyond
    // it or far past it.
    for (const char* seconds : {"1e+12", "-1e+12"}) {
        SCOPED_TRACE(seconds);
        const std::string time = "2026-12-13T14:05:09.000+01:00,";
        const RecordingLoad load =
            Load(kHeader + time + seconds + ",0,20,1,-2,3,60,10,\n" + time + ",,,,,,,,STOP\n");
        ASSERT_TRUE(load.recording);
        EXPECT_TRUE(load.notes.empty());
        ASSERT_EQ(load.recording->Events().size(), 1u);
        // The STOP came with the sample: as many seconds from the start as it.
        EXPECT_EQ(load.recording->Events()[0].seconds, std::strtod(seconds, nullptr));
    }
}

TEST(RecordingReader, TakesLinesEndedTheWindowsWay) {
    std::string bytes = kHeader + SampleRow(0, 20) + SampleRow(1, 21);
    // After the insertion the line feed is at `at` + 1, so the search goes on from `at` + 2; a
    // smaller step would find the same one for ever.
    for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; at += 2)
        bytes.insert(at, "\r");
    const RecordingLoad load = Load(bytes);
    ASSERT_TRUE(load.recording) << load.error;
    EXPECT_EQ(load.recording->Size(), 2u);
    EXPECT_TRUE(load.notes.empty());
}

TEST(RecordingReader, ReadsNumbersAsFromCharsDoes) {
    // Includes the smallest and largest positive doubles, 2^53 + 1, which has no double of its own
    // and must round to 9007199254740992, and an integer too large for 64 signed bits.
    const char* numbers[] = {"0",
                             "-0",
                             "21.5625",
                             "0.1",
                             "123456789.123456789",
                             "9007199254740993",
                             "1e+21",
                             "5e-324",
                             "1.7976931348623157e+308",
                             "0.30000000000000004",
                             "-4.5",
                             "12345678901234567890"};
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        const std::string row =
            "2026-12-13T14:05:09.000+01:00,0.2,0," + std::string(number) + ",1,2,3,60,10,\n";
        const RecordingLoad load = Load(kHeader + row);
        ASSERT_TRUE(load.recording);
        ASSERT_EQ(load.recording->Size(), 1u);
        // Zero and minus zero compare equal, so the sign of "-0" is not checked.
        EXPECT_EQ(load.recording->Temperature().YAt(0), std::strtod(number, nullptr));
    }
}

}  // namespace
}  // namespace pidterm
