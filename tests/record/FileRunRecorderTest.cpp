// The recorder against clocks and files in memory: the rows byte for byte, when they reach the
// system and when they are synced, and what a failing disk does to recording (and not to the
// caller).

#include <gtest/gtest.h>

#include <filesystem>

#include "FakeRecordingServices.h"
#include "FileRunRecorder.h"

namespace pidterm {
namespace {

using std::chrono::milliseconds;

ParamsRead Read(std::string setPoint, std::string range) {
    return {std::move(setPoint), "50",   "2", "20", "1000", "600", "100",
            std::move(range),    "1000", "4"};
}

// `text` with the recorder's folder joined to a file name by the platform's separator, as the
// recorder joins them: "/rec/x.csv" stays on POSIX and is "/rec\\x.csv" on Windows.
std::string WithNativeSeparator(std::string text) {
    const std::string joined = "/rec/";
    const auto at = text.find(joined);
    if (at != std::string::npos)
        text[at + joined.size() - 1] =
            static_cast<char>(std::filesystem::path::preferred_separator);
    return text;
}

const ParamsSent kSent = {"80", "5", "50", "2", "20", "1000", "600", "100", "1000"};

class FileRunRecorderTest : public ::testing::Test {
protected:
    test::FakeRecordingClock clock;
    test::FakeRecordingFileSystem files;
    FileRunRecorder recorder{"/rec", {files, clock}};

    void Event(RunEventKind kind) { recorder.AddEvent(RunEvent::Plain(kind)); }
    void Connect() { recorder.AddEvent(RunEvent::Connected("/dev/ttyUSB0", Read("60", "10"))); }
    void Sample(std::int64_t x, double t, double p = 1000, double i = 0, double d = 0) {
        recorder.AddSample({x, t, p, i, d});
    }
    // Samples every 200 ms for `count` ticks, the first 200 ms from now.
    void Sampling(int count) {
        for (int n = 0; n < count; ++n) {
            clock.Advance(milliseconds(200));
            Sample(n, 21.5);
        }
    }
};

TEST_F(FileRunRecorderTest, WritesTheRunRowByRowAsDocumented) {
    Connect();
    clock.Advance(milliseconds(1500));
    Event(RunEventKind::Start);
    clock.Advance(milliseconds(182));
    Sample(0, 21.5, 1000, 0, 0);
    clock.Advance(milliseconds(200));
    Sample(1, 21.5625, 999, -3, 7);
    clock.Advance(milliseconds(201));
    Sample(2, -4.5, -1000.5, 1e21, 0.1);
    Event(RunEventKind::Stop);
    clock.Advance(milliseconds(5000));
    recorder.AddEvent(RunEvent::Save(kSent, Read("80", "5")));
    Event(RunEventKind::Clear);
    Event(RunEventKind::Start);
    // The wall clock is set back an hour: the rows go on from the steady clock.
    clock.wall -= std::chrono::hours(1);
    clock.Advance(milliseconds(180));
    Sample(0, 22);
    recorder.AddEvent(RunEvent::Refused("IG", "7", "ERR!"));
    Event(RunEventKind::LinkLost);

    const std::string params = "PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100";
    EXPECT_EQ(files.files.begin()->first, "/rec/2026-12-13_14-05-10_ttyUSB0.csv");
    EXPECT_EQ(files.Only().bytes,
              "time,seconds,sample,temperature,proportional,integral,differential,set_point,"
              "regulation_range,event\n"
              "2026-12-13T14:05:09.000+01:00,,,,,,,,,CONNECTED port=/dev/ttyUSB0 read SET_T=60 " +
                  params +
                  " RR=10 PWM_RES=1000 T_FracBits=4\n"
                  "2026-12-13T14:05:10.500+01:00,,,,,,,,,START\n"
                  "2026-12-13T14:05:10.682+01:00,0.182,0,21.5,1000,0,0,60,10,\n"
                  "2026-12-13T14:05:10.882+01:00,0.382,1,21.5625,999,-3,7,60,10,\n"
                  "2026-12-13T14:05:11.083+01:00,0.583,2,-4.5,-1000.5,1e+21,0.1,60,10,\n"
                  "2026-12-13T14:05:11.083+01:00,,,,,,,,,STOP\n"
                  "2026-12-13T14:05:16.083+01:00,,,,,,,,,SAVE sent SET_T=80 RR=5 " +
                  params + " PWM_RES=1000 read SET_T=80 " + params +
                  " RR=5 PWM_RES=1000 T_FracBits=4\n"
                  "2026-12-13T14:05:16.083+01:00,,,,,,,,,CLEAR\n"
                  "2026-12-13T14:05:16.083+01:00,,,,,,,,,START\n"
                  "2026-12-13T14:05:16.263+01:00,5.763,0,22,1000,0,0,80,5,\n"
                  "2026-12-13T14:05:16.263+01:00,,,,,,,,,REFUSED IG=7 answer=ERR!\n"
                  "2026-12-13T14:05:16.263+01:00,,,,,,,,,LINK_LOST\n");
    EXPECT_TRUE(recorder.Notice().empty());
}

TEST_F(FileRunRecorderTest, EachRowReachesTheSystemWithinItsCall) {
    Connect();
    Event(RunEventKind::Start);
    const auto& file = files.Only();
    const int writesAfterStart = file.writes;
    for (int n = 0; n < 7; ++n) {
        const std::size_t before = file.bytes.size();
        Sample(n, 20);
        EXPECT_GT(file.bytes.size(), before);
        EXPECT_EQ(file.bytes.back(), '\n');
    }
    EXPECT_EQ(file.writes, writesAfterStart + 7);
}

TEST_F(FileRunRecorderTest, SyncsOnceASecondWhileSampling) {
    Connect();
    Event(RunEventKind::Start);
    Sampling(4);  // 0.8 s
    EXPECT_EQ(files.Only().syncs, 0);
    Sampling(1);  // 1.0 s
    EXPECT_EQ(files.Only().syncs, 1);
    EXPECT_EQ(files.Only().bytesSynced, files.Only().bytes.size());
    Sampling(26);  // 6.2 s
    EXPECT_EQ(files.Only().syncs, 6);
}

TEST_F(FileRunRecorderTest, SyncsAtStopSaveLinkLostAndEndOnly) {
    struct Row {
        RunEvent event;
        bool syncs;
    };
    const Row rows[] = {
        {RunEvent::Plain(RunEventKind::Clear), false},
        {RunEvent::Plain(RunEventKind::Start), false},
        {RunEvent::Plain(RunEventKind::Stop), true},
        {RunEvent::Save(kSent, Read("80", "5")), true},
        {RunEvent::Refused("IG", "7", "ERR!"), false},
        {RunEvent::Plain(RunEventKind::LinkLost), true},
        {RunEvent::Plain(RunEventKind::End), true},
    };
    Connect();
    Event(RunEventKind::Start);
    const auto& file = files.Only();
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.event.kind));
        clock.Advance(milliseconds(10));
        const int before = file.syncs;
        recorder.AddEvent(row.event);
        EXPECT_EQ(file.syncs, before + (row.syncs ? 1 : 0));
        // A sync covers the event's own row: the lost-link message comes after it.
        if (row.syncs) {
            EXPECT_EQ(file.bytesSynced, file.bytes.size());
        }
    }
    EXPECT_FALSE(file.open);  // END closed it
    EXPECT_FALSE(recorder.Recording());
}

TEST_F(FileRunRecorderTest, AFileBeginsAtStartWithTheConnectionAndTheLastSave) {
    Connect();
    Event(RunEventKind::Clear);  // not recorded: no run yet
    recorder.AddEvent(RunEvent::Save(kSent, Read("70", "3")));
    recorder.AddEvent(RunEvent::Save(kSent, Read("80", "5")));
    EXPECT_TRUE(files.files.empty());
    Event(RunEventKind::Start);
    const std::string& bytes = files.Only().bytes;
    EXPECT_NE(bytes.find(",CONNECTED port="), std::string::npos);
    EXPECT_EQ(bytes.find("SET_T=70"), std::string::npos);
    EXPECT_NE(bytes.find(",SAVE sent SET_T=80"), std::string::npos);
    EXPECT_LT(bytes.find(",SAVE"), bytes.find(",START"));
    EXPECT_EQ(bytes.find("CLEAR"), std::string::npos);
    Sample(0, 20);
    EXPECT_NE(bytes.find(",80,5,\n"), std::string::npos);
}

TEST_F(FileRunRecorderTest, ATakenNameGetsANumber) {
    files.files["/rec/2026-12-13_14-05-09_ttyUSB0.csv"].bytes = "someone else's";
    Connect();
    Event(RunEventKind::Start);
    EXPECT_EQ(recorder.Path(), WithNativeSeparator("/rec/2026-12-13_14-05-09_ttyUSB0-2.csv"));
    EXPECT_EQ(files.files["/rec/2026-12-13_14-05-09_ttyUSB0.csv"].bytes, "someone else's");
}

struct FailureRow {
    const char* what;
    void (*fail)(test::FakeRecordingFileSystem&);
    const char* notice;
};

const FailureRow kFailures[] = {
    {"the folder cannot be made",
     [](test::FakeRecordingFileSystem& f) { f.folderError = "Permission denied"; },
     "Recording stopped: cannot create the folder /rec: Permission denied"},
    {"the file cannot be created",
     [](test::FakeRecordingFileSystem& f) { f.createError = "Read-only file system"; },
     "Recording stopped: cannot create /rec/2026-12-13_14-05-09_ttyUSB0.csv: Read-only file "
     "system"},
    {"the disk fills up in the middle of a row",
     [](test::FakeRecordingFileSystem& f) {
         f.writeError = "No space left on device";
         f.writeErrorAfter = 600;
     },
     "Recording stopped: cannot write /rec/2026-12-13_14-05-09_ttyUSB0.csv: No space left on "
     "device"},
    {"a sync fails", [](test::FakeRecordingFileSystem& f) { f.syncError = "Input/output error"; },
     "Recording stopped: cannot write /rec/2026-12-13_14-05-09_ttyUSB0.csv: Input/output error"},
};

TEST_F(FileRunRecorderTest, AFailureStopsRecordingWithItsReasonUntilTheNextStart) {
    for (const FailureRow& row : kFailures) {
        SCOPED_TRACE(row.what);
        test::FakeRecordingClock clock;
        test::FakeRecordingFileSystem failing;
        FileRunRecorder failingRecorder("/rec", {failing, clock});
        row.fail(failing);
        failingRecorder.AddEvent(RunEvent::Connected("/dev/ttyUSB0", Read("60", "10")));
        failingRecorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
        for (int n = 0; n < 12; ++n) {
            clock.Advance(milliseconds(200));
            failingRecorder.AddSample({n, 20.5, 1, 2, 3});
        }
        failingRecorder.AddEvent(RunEvent::Plain(RunEventKind::Stop));
        EXPECT_EQ(failingRecorder.Notice(), WithNativeSeparator(row.notice));
        EXPECT_FALSE(failingRecorder.Recording());
        for (const auto& [path, file] : failing.files)
            EXPECT_FALSE(file.open) << path;

        failing = test::FakeRecordingFileSystem();  // the disk has room again
        clock.Advance(milliseconds(1000));
        failingRecorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
        EXPECT_TRUE(failingRecorder.Recording());
        EXPECT_EQ(failingRecorder.Notice(), "");
        failingRecorder.AddSample({12, 20.5, 1, 2, 3});
        const std::string& bytes = failing.Only().bytes;
        EXPECT_NE(bytes.find(",CONNECTED port=/dev/ttyUSB0"), std::string::npos);
        EXPECT_NE(bytes.find(",12,20.5,1,2,3,60,10,\n"), std::string::npos);
    }
}

TEST_F(FileRunRecorderTest, SwitchedOffItClosesTheFileAndOnAgainItBeginsANewOne) {
    Connect();
    Event(RunEventKind::Start);
    Sampling(2);
    recorder.SetEnabled(false);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(files.Only().syncs, 1);
    EXPECT_FALSE(files.Only().open);
    Sampling(10);
    Event(RunEventKind::Stop);
    Event(RunEventKind::Start);
    EXPECT_EQ(files.files.size(), 1u);

    clock.Advance(milliseconds(1000));
    recorder.SetEnabled(true);  // while sampling runs: the next sample begins a file
    Sampling(1);
    ASSERT_EQ(files.files.size(), 2u);
    const std::string& bytes = files.files.rbegin()->second.bytes;
    EXPECT_NE(bytes.find(",CONNECTED"), std::string::npos);
    EXPECT_EQ(bytes.find(",START"), std::string::npos);
    EXPECT_NE(bytes.find(",0,21.5,"), std::string::npos);
}

}  // namespace
}  // namespace pidterm
