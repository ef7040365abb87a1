// The recorder against clocks and files in memory: the rows byte for byte, when they reach the
// system and when they are synced, what a failing or stalled disk does to recording (and not to
// the caller), and that the file system is only ever used on the writer's thread.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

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

/// Holds the writer up in one call of the file system (e.g. "Sync", a disk that stalls) each
/// time it is made, until opened.
class Gate {
public:
    Gate(test::FakeRecordingFileSystem& files, std::string call) : m_call(std::move(call)) {
        files.onCall = [this](const char* call) {
            if (call == m_call) Hold();
        };
    }

    /// Returns once the writer is held.
    void WaitUntilHeld() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }

    void Open() {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    void Hold() {
        std::unique_lock lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }

    const std::string m_call;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_open = false;
};

class FileRunRecorderTest : public ::testing::Test {
protected:
    test::FakeRecordingClock clock;
    test::FakeRecordingFileSystem files;
    FileRunRecorder recorder{"/rec", {files, clock}};

    // Each of these returns once the writer has written what it was handed.
    void Event(const RunEvent& event) {
        recorder.AddEvent(event);
        recorder.WaitUntilWritten();
    }
    void Event(RunEventKind kind) { Event(RunEvent::Plain(kind)); }
    void Connect() { Event(RunEvent::Connected("/dev/ttyUSB0", Read("60", "10"))); }
    void Sample(std::int64_t x, double t, double p = 1000, double i = 0, double d = 0) {
        recorder.AddSample({x, t, p, i, d});
        recorder.WaitUntilWritten();
    }
    // Samples every 200 ms for `count` ticks, the first 200 ms from now.
    void Sampling(int count) {
        for (int n = 0; n < count; ++n) {
            clock.Advance(milliseconds(200));
            Sample(n, 21.5);
        }
    }
    // The same without waiting for the writer, X from `first` on, into `into`.
    static void Hand(FileRunRecorder& into, test::FakeRecordingClock& clock, int first, int count) {
        for (int x = first; x < first + count; ++x) {
            clock.Advance(milliseconds(200));
            into.AddSample({x, 21.5, 1000, 0, 0});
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
    Event(RunEvent::Save(kSent, Read("80", "5")));
    Event(RunEventKind::Clear);
    Event(RunEventKind::Start);
    // The wall clock is set back an hour: the rows go on from the steady clock.
    clock.wall -= std::chrono::hours(1);
    clock.Advance(milliseconds(180));
    Sample(0, 22);
    Event(RunEvent::Refused("IG", "7", "ERR!"));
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
        Event(row.event);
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
    Event(RunEvent::Save(kSent, Read("70", "3")));
    Event(RunEvent::Save(kSent, Read("80", "5")));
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
        failingRecorder.WaitUntilWritten();
        EXPECT_EQ(failingRecorder.Notice(), WithNativeSeparator(row.notice));
        EXPECT_FALSE(failingRecorder.Recording());
        for (const auto& [path, file] : failing.files)
            EXPECT_FALSE(file.open) << path;

        failing = test::FakeRecordingFileSystem();  // the disk has room again
        clock.Advance(milliseconds(1000));
        failingRecorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
        failingRecorder.WaitUntilWritten();
        EXPECT_TRUE(failingRecorder.Recording());
        EXPECT_EQ(failingRecorder.Notice(), "");
        failingRecorder.AddSample({12, 20.5, 1, 2, 3});
        failingRecorder.WaitUntilWritten();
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
    recorder.WaitUntilWritten();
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
    recorder.WaitUntilWritten();
    ASSERT_EQ(files.files.size(), 2u);
    const std::string& bytes = files.files.rbegin()->second.bytes;
    EXPECT_NE(bytes.find(",CONNECTED"), std::string::npos);
    EXPECT_EQ(bytes.find(",START"), std::string::npos);
    EXPECT_NE(bytes.find(",0,21.5,"), std::string::npos);
}

// Each sample row of `bytes`: its X.
std::vector<int> SampleXs(const std::string& bytes) {
    std::vector<int> xs;
    std::size_t at = bytes.find('\n');
    while (at != std::string::npos && at + 1 < bytes.size()) {
        const std::size_t end = bytes.find('\n', at + 1);
        const std::string row = bytes.substr(at + 1, end - at - 1);
        at = end;
        if (row.ends_with(',')) {
            const std::size_t second = row.find(',', row.find(',') + 1);
            xs.push_back(std::stoi(row.substr(second + 1)));
        }
    }
    return xs;
}

std::vector<int> Counting(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x < to; ++x)
        xs.push_back(x);
    return xs;
}

TEST_F(FileRunRecorderTest, ADiskThatStallsNeverHoldsTheCallerUp) {
    Connect();
    Event(RunEventKind::Start);
    Gate gate(files, "Sync");
    Hand(recorder, clock, 0, 5);  // the fifth is a second on: the writer syncs, and stalls
    gate.WaitUntilHeld();
    Hand(recorder, clock, 5, 10);
    recorder.AddEvent(RunEvent::Plain(RunEventKind::Stop));
    recorder.AddEvent(RunEvent::Save(kSent, Read("80", "5")));
    EXPECT_EQ(SampleXs(files.Only().bytes), Counting(0, 5));  // the writer is still held

    gate.Open();
    recorder.WaitUntilWritten();
    const std::string& bytes = files.Only().bytes;
    EXPECT_EQ(SampleXs(bytes), Counting(0, 15));
    EXPECT_TRUE(
        bytes.ends_with(",,,,,,,,,STOP\n"
                        "2026-12-13T14:05:12.000+01:00,,,,,,,,,SAVE sent SET_T=80 RR=5 "
                        "PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000 read SET_T=80 "
                        "PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100 RR=5 PWM_RES=1000 "
                        "T_FracBits=4\n"))
        << bytes;
    EXPECT_EQ(files.Only().syncs, 5);  // each second of the three, STOP and SAVE
    EXPECT_TRUE(recorder.Notice().empty());
}

TEST_F(FileRunRecorderTest, AFullQueueStopsRecordingWithTheNoticeAndDropsNoSampleOfTheCaller) {
    FileRunRecorder small("/rec", {files, clock}, 4);
    small.AddEvent(RunEvent::Connected("/dev/ttyUSB0", Read("60", "10")));
    small.AddEvent(RunEvent::Plain(RunEventKind::Start));
    small.WaitUntilWritten();
    Gate gate(files, "Sync");
    Hand(small, clock, 0, 4);
    small.WaitUntilWritten();
    Hand(small, clock, 4, 1);  // a second on: the writer syncs, and stalls
    gate.WaitUntilHeld();
    Hand(small, clock, 5, 4);  // the queue is full
    EXPECT_EQ(small.Notice(), "");
    Hand(small, clock, 9, 20);
    const std::string notice = WithNativeSeparator(
        "Recording stopped: cannot write /rec/2026-12-13_14-05-09_ttyUSB0.csv: the disk has not "
        "taken the rows for minutes");
    EXPECT_EQ(small.Notice(), notice);

    gate.Open();
    small.WaitUntilWritten();
    EXPECT_EQ(small.Notice(), notice);
    EXPECT_FALSE(small.Recording());
    EXPECT_FALSE(files.Only().open);
    EXPECT_EQ(SampleXs(files.Only().bytes), Counting(0, 9));  // what was queued, and no gap

    // The next START begins a new file, as after any failure.
    small.AddEvent(RunEvent::Plain(RunEventKind::Stop));
    clock.Advance(milliseconds(1000));
    small.AddEvent(RunEvent::Plain(RunEventKind::Start));
    Hand(small, clock, 0, 1);
    small.WaitUntilWritten();
    EXPECT_TRUE(small.Recording());
    EXPECT_EQ(small.Notice(), "");
    ASSERT_EQ(files.files.size(), 2u);
    EXPECT_EQ(SampleXs(files.files.rbegin()->second.bytes), Counting(0, 1));
}

TEST_F(FileRunRecorderTest, ALostLinkAndTheEndReturnWrittenAndSynced) {
    for (const RunEventKind kind : {RunEventKind::LinkLost, RunEventKind::End}) {
        SCOPED_TRACE(static_cast<int>(kind));
        test::FakeRecordingFileSystem ownFiles;
        FileRunRecorder own("/rec", {ownFiles, clock});
        own.AddEvent(RunEvent::Connected("/dev/ttyUSB0", Read("60", "10")));
        own.AddEvent(RunEvent::Plain(RunEventKind::Start));
        Hand(own, clock, 0, 3);
        own.AddEvent(RunEvent::Plain(kind));  // no waiting: the message box comes next

        const auto& file = ownFiles.Only();
        EXPECT_EQ(SampleXs(file.bytes), Counting(0, 3));
        EXPECT_TRUE(file.bytes.ends_with(kind == RunEventKind::End ? ",END\n" : ",LINK_LOST\n"));
        EXPECT_EQ(file.bytesSynced, file.bytes.size());
    }
}

TEST_F(FileRunRecorderTest, TheFileSystemIsOnlyUsedOnTheWriterThread) {
    std::mutex mutex;
    std::map<std::string, std::thread::id> callers;
    files.onCall = [&](const char* call) {
        const std::lock_guard lock(mutex);
        callers[call] = std::this_thread::get_id();
    };
    Connect();
    Event(RunEventKind::Start);
    Sampling(5);
    Event(RunEventKind::Stop);

    const std::lock_guard lock(mutex);
    EXPECT_EQ(callers.size(), 4u);  // MakeFolder, CreateNew, Write, Sync
    for (const auto& [call, id] : callers)
        EXPECT_NE(id, std::this_thread::get_id()) << call;
}

TEST_F(FileRunRecorderTest, SwitchingOffTakesTheNoticeAwayAtOnce) {
    files.folderError = "Permission denied";
    Connect();
    Event(RunEventKind::Start);
    EXPECT_NE(recorder.Notice(), "");
    recorder.SetEnabled(false);
    EXPECT_EQ(recorder.Notice(), "");

    // A failure still queued when recording is switched off does not bring it back.
    recorder.SetEnabled(true);
    Event(RunEventKind::Stop);
    recorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
    recorder.SetEnabled(false);
    EXPECT_EQ(recorder.Notice(), "");
    recorder.WaitUntilWritten();
    EXPECT_EQ(recorder.Notice(), "");
    EXPECT_TRUE(files.files.empty());
}

// A disk whose sync does not return until the test lets it. The writer left behind on it is
// still in it after the test, so it lives as long as the process.
struct StalledDisk {
    test::FakeRecordingClock clock;
    test::FakeRecordingFileSystem files;
    Gate gate{files, "Sync"};
};

StalledDisk& NewStalledDisk() {
    static auto* const disks = new std::vector<std::unique_ptr<StalledDisk>>;
    return *disks->emplace_back(std::make_unique<StalledDisk>());
}

// The wait is the recorder's to be given (2 s in the program): a short one here, and the notice
// shows it was the wait that ended, with the sync still held.
TEST_F(FileRunRecorderTest, ALostLinkAndTheEndGiveUpWaitingForADiskThatDoesNotAnswer) {
    constexpr milliseconds kWait{20};
    for (const RunEventKind kind : {RunEventKind::LinkLost, RunEventKind::End}) {
        SCOPED_TRACE(static_cast<int>(kind));
        StalledDisk& disk = NewStalledDisk();
        auto own = std::make_unique<FileRunRecorder>(
            "/rec", FileRunRecorder::Services{disk.files, disk.clock},
            FileRunRecorder::kQueueCapacity, kWait);
        own->AddEvent(RunEvent::Connected("/dev/ttyUSB0", Read("60", "10")));
        own->AddEvent(RunEvent::Plain(RunEventKind::Start));
        Hand(*own, disk.clock, 0, 3);
        own->WaitUntilWritten();  // what is left is the sync that does not return
        own->AddEvent(RunEvent::Plain(kind));
        disk.gate.WaitUntilHeld();
        EXPECT_EQ(own->Notice(),
                  WithNativeSeparator("Recording stopped: cannot write "
                                      "/rec/2026-12-13_14-05-09_ttyUSB0.csv: the disk has not "
                                      "taken the last rows within 0.02 s; they may be missing"));
        if (kind == RunEventKind::LinkLost) {
            // A kept run goes on: once the disk has taken the rows the notice goes.
            disk.gate.Open();
            own->WaitUntilWritten();
            EXPECT_EQ(own->Notice(), "");
            EXPECT_TRUE(disk.files.Only().bytes.ends_with(",LINK_LOST\n"));
            EXPECT_EQ(disk.files.Only().bytesSynced, disk.files.Only().bytes.size());
        }
        own.reset();  // with END's sync still held: the writer is left behind
        disk.gate.Open();
    }
}

}  // namespace
}  // namespace pidterm
