// The panel's logic and sampling reporting a run to its recorder: the events in the order they
// happen, every plotted sample, the lost link before its message, and a recorder that fails
// without ever holding sampling up.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "FakeRunRecorder.h"
#include "FileRunRecorder.h"
#include "PanelRig.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "TempFolder.h"

namespace pidterm::test {
namespace {

class RunRecording : public testing::Test, protected PanelRig {
protected:
    void Connect(RunRecorder& runRecorder) { ConnectPanel({.recorder = &runRecorder}); }

    /// The log reduced to what the recorder, the messages and the notices saw.
    std::vector<std::string> Seen() const {
        std::vector<std::string> seen;
        for (const auto& e : log.events) {
            if (e.starts_with("rec:") || e.starts_with("message:") || e.starts_with("notice:"))
                seen.push_back(e);
        }
        return seen;
    }

    FakeRunRecorder recorder{log};
};

TEST_F(RunRecording, EventsAndSamplesReachTheRecorderInTheOrderTheyHappen) {
    regulator.samples = {"21 8 1 2 3 ", "22 0 4 5 6 ", "23 4 7 8 9 "};
    Connect(recorder);
    sampling->Start();
    sampling->Tick();
    sampling->Tick();
    sampling->Stop();
    sampling->Clear();
    view.fields[ParamField::IG] = "99";
    panel->Save();
    sampling->Start();
    sampling->Tick();

    EXPECT_EQ(Seen(), (std::vector<std::string>{"rec:CONNECTED", "rec:START", "rec:sample:0",
                                                "rec:sample:1", "rec:STOP", "rec:CLEAR", "rec:SAVE",
                                                "rec:START", "rec:sample:0"}));

    const RunEvent& connected = recorder.events.at(0);
    EXPECT_EQ(connected.port, "COM1");
    EXPECT_EQ(connected.read,
              (ParamsRead{"250", "11", "12", "13", "14", "15", "16", "17", "18", "4"}));
    const RunEvent& save = recorder.events.at(4);
    EXPECT_EQ(save.sent, (ParamsSent{"250", "17", "11", "99", "13", "14", "15", "16", "18"}));
    EXPECT_EQ(save.read, (ParamsRead{"250", "11", "99", "13", "14", "15", "16", "17", "18", "4"}));

    ASSERT_EQ(recorder.samples.size(), 3u);
    const RecordedSample& second = recorder.samples[1];
    EXPECT_EQ(second.sample, 1);
    EXPECT_DOUBLE_EQ(second.temperature, 22);
    EXPECT_DOUBLE_EQ(second.proportional, 4);
    EXPECT_DOUBLE_EQ(second.integral, 5);
    EXPECT_DOUBLE_EQ(second.differential, 6);
    EXPECT_DOUBLE_EQ(recorder.samples[2].temperature, 23.25);  // fracBits 4: 23 + 4/16
}

// The recorder hears of the refusal and of the lost link before the operator is told, as the
// process ends once the message is acknowledged.
TEST_F(RunRecording, ARefusedValueIsRecordedWithTheLostLinkBeforeTheMessage) {
    regulator.refuseKeyword = "PG";  // the third value a save sends
    regulator.refusal = "ER?";
    Connect(recorder);
    view.fields[ParamField::PG] = "7 7";
    try {
        panel->Save();
        ADD_FAILURE() << "the refusal did not end the process";
    } catch (const ProcessExited& exited) {
        EXPECT_EQ(exited.code, 1);
    }
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{"rec:CONNECTED", "rec:REFUSED", "rec:LINK_LOST",
                                        "message:The communication is lost!/Commincation Error!"}));
    EXPECT_EQ(recorder.events.at(1), RunEvent::Refused("PG", "7 7", "ER?"));
}

TEST_F(RunRecording, ALinkLostWhileSamplingKeepsEveryPlottedSampleAndRecordsTheLossFirst) {
    regulator.samples = {"21 8 1 2 3 ", "21 8 1 2 4 ", "21 8 1 "};  // the third breaks off
    Connect(recorder);
    sampling->Start();
    sampling->Tick();
    sampling->Tick();
    EXPECT_THROW(sampling->Tick(), ProcessExited);
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{"rec:CONNECTED", "rec:START", "rec:sample:0",
                                        "rec:sample:1", "rec:LINK_LOST",
                                        "message:The communication is lost!/Commincation Error!"}));
    EXPECT_EQ(recorder.samples.size(), temperature.points.size());
}

constexpr const char* kLastRowsMissing =
    "Recording stopped: cannot write /rec/x.csv: the disk has not taken the last rows within 2 s; "
    "they may be missing";

// The recorder may wait for a disk that has stopped answering: the port is closed before, so
// another program can have it, and what the disk did not take is in the message, the last thing
// the operator sees of the program.
TEST_F(RunRecording, ALostLinkClosesThePortBeforeTheRecorderAndTheMessageSaysWhatTheDiskLacks) {
    regulator.samples = {"21 8 1 2 3 ", "21 8 1 "};  // the second breaks off
    recorder.noticeOn[RunEventKind::LinkLost] = kLastRowsMissing;
    Connect(recorder);
    sampling->Start();
    sampling->Tick();
    const std::size_t from = log.events.size();
    EXPECT_THROW(sampling->Tick(), ProcessExited);

    std::vector<std::string> ending;
    for (std::size_t i = from; i < log.events.size(); ++i) {
        const std::string& e = log.events[i];
        if (e == "timer-stop" || e == "close" || e.starts_with("rec:") || e.starts_with("message:"))
            ending.push_back(e);
    }
    // The link stops and closes again after the message, which does nothing.
    EXPECT_EQ(ending,
              (std::vector<std::string>{"timer-stop", "close", "rec:LINK_LOST", "timer-stop",
                                        std::string("message:The communication is lost!\n\n") +
                                            kLastRowsMissing + "/Commincation Error!",
                                        "close"}));
}

// The program's end: the port closed, then END; a notice that came with it is told in a box, as
// the windows are gone. A notice the operator has seen all along is not told again.
TEST_F(RunRecording, TheEndClosesThePortFirstAndTellsANoticeThatCameWithIt) {
    struct Row {
        const char* name;
        std::string before;  // the recorder's notice before END
        std::string atEnd;   // and as END arrives
        std::vector<std::string> seen;
    };
    const std::vector<Row> rows = {
        {"written", "", "", {"close", "rec:END"}},
        {"not written in time",
         "",
         kLastRowsMissing,
         {"close", "rec:END", "notice:" + std::string(kLastRowsMissing),
          "message:" + std::string(kLastRowsMissing) + "/Record runs"}},
        {"failed before",
         "Recording stopped: No space left on device",
         "Recording stopped: No space left on device",
         {"close", "rec:END"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRunRecorder own(log);
        Connect(own);
        own.notice = row.before;
        panel->ShowRecordingNotice();
        own.noticeOn[RunEventKind::End] = row.atEnd;
        const std::size_t from = log.events.size();
        panel->End();
        std::vector<std::string> seen;
        for (std::size_t i = from; i < log.events.size(); ++i) {
            const std::string& e = log.events[i];
            if (e == "close" || e.starts_with("rec:") || e.starts_with("message:") ||
                e.starts_with("notice:"))
                seen.push_back(e);
        }
        EXPECT_EQ(seen, row.seen);
    }
}

TEST_F(RunRecording, ARecordingNoticeIsShownOnceAndTakenAwayWhenTheRecorderDropsIt) {
    Connect(recorder);
    sampling->Start();
    sampling->Tick();
    recorder.notice = "Recording stopped: No space left on device";
    sampling->Tick();
    sampling->Tick();
    sampling->Stop();
    recorder.notice.clear();
    sampling->Start();

    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "rec:CONNECTED", "rec:START", "rec:sample:0", "rec:sample:1",
                          "notice:Recording stopped: No space left on device", "rec:sample:2",
                          "rec:STOP", "rec:START", "notice:"}));
    EXPECT_EQ(temperature.points.size(), 3u);
}

TEST_F(RunRecording, AStartWhileSamplingAndAStopWhileStoppedReachNoRecorder) {
    Connect(recorder);
    sampling->Stop();
    sampling->Start();
    sampling->Tick();
    sampling->Start();
    sampling->Tick();
    sampling->Stop();
    sampling->Stop();
    sampling->Start();

    EXPECT_EQ(Seen(), (std::vector<std::string>{"rec:CONNECTED", "rec:START", "rec:sample:0",
                                                "rec:sample:1", "rec:STOP", "rec:START"}));
}

// Recording switched off between samples: its notice goes as the panel is told, not at the next
// sample.
TEST_F(RunRecording, ANoticeDroppedBetweenSamplesGoesWhenThePanelIsTold) {
    Connect(recorder);
    sampling->Start();
    recorder.notice = "Recording stopped: No space left on device";
    sampling->Tick();
    recorder.notice.clear();
    panel->ShowRecordingNotice();
    panel->ShowRecordingNotice();  // unchanged: nothing more is shown

    EXPECT_EQ(Seen(), (std::vector<std::string>{"rec:CONNECTED", "rec:START", "rec:sample:0",
                                                "notice:Recording stopped: No space left on device",
                                                "notice:"}));
}

// With the real recorder: a folder that cannot be made stops the recording, never the sampling.
TEST_F(RunRecording, AFolderThatCannotBeWrittenShowsTheNoticeAndSamplingGoesOn) {
    TempFolder temp;
    temp.WriteFile("blocker", "a file where the folder should be");
    const auto files = MakeSystemRecordingFileSystem();
    SystemRecordingClock clock;
    FileRunRecorder fileRecorder((temp.Path() / "blocker" / "recordings").string(),
                                 {*files, clock});
    Connect(fileRecorder);
    sampling->Start();
    sampling->Tick();
    sampling->Tick();
    sampling->Stop();
    // The folder is the writer's to make: its failure shows from the next call on.
    fileRecorder.WaitUntilWritten();
    panel->ShowRecordingNotice();

    std::vector<std::string> notices;
    for (const auto& e : log.events)
        if (e.starts_with("notice:")) notices.push_back(e);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].starts_with("notice:Recording stopped: ")) << notices[0];
    EXPECT_EQ(temperature.points.size(), 2u);
    EXPECT_EQ(sampling->PointCounter(), 2);
}

// With the real recorder: the file holds a row for each plotted sample once sampling stops.
TEST_F(RunRecording, TheRecordingFileHoldsEverySampleOfTheRun) {
    TempFolder temp;
    const auto files = MakeSystemRecordingFileSystem();
    SystemRecordingClock clock;
    FileRunRecorder fileRecorder((temp.Path() / "recordings").string(), {*files, clock});
    Connect(fileRecorder);
    sampling->Start();
    for (int i = 0; i < 5; ++i)
        sampling->Tick();
    sampling->Stop();
    fileRecorder.WaitUntilWritten();

    ASSERT_FALSE(fileRecorder.Path().empty());
    EXPECT_TRUE(fileRecorder.Path().ends_with("_COM1.csv")) << fileRecorder.Path();
    std::ifstream file(fileRecorder.Path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    int sampleRows = 0;
    for (const auto& line : lines)
        if (line.ends_with(",")) ++sampleRows;  // a sample row's event field is empty
    EXPECT_EQ(sampleRows, 5);
    EXPECT_TRUE(lines.back().ends_with("STOP")) << lines.back();
}

}  // namespace
}  // namespace pidterm::test
