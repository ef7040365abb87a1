#pragma once

#include <map>
#include <string>
#include <vector>

#include "EventLog.h"
#include "RunRecorder.h"

namespace pidterm::test {

/// Keeps what a RunRecorder is given, and adds each to the log as "rec:<KIND>" or
/// "rec:sample:<x>", so tests see it in order with the rest; `notice` is what Notice() says.
class FakeRunRecorder final : public RunRecorder {
public:
    explicit FakeRunRecorder(EventLog& log) : m_log(log) {}

    std::vector<RecordedSample> samples;
    std::vector<RunEvent> events;
    std::string notice;
    /// The notice taken on as an event of a kind arrives: a LINK_LOST or END the disk did not
    /// take in time.
    std::map<RunEventKind, std::string> noticeOn;

    void AddSample(const RecordedSample& sample) override {
        samples.push_back(sample);
        m_log.Add("rec:sample:" + std::to_string(sample.sample));
    }
    void AddEvent(const RunEvent& event) override {
        events.push_back(event);
        m_log.Add(std::string("rec:") + Name(event.kind));
        if (noticeOn.count(event.kind) != 0) notice = noticeOn.at(event.kind);
    }
    std::string Notice() const override { return notice; }

    static const char* Name(RunEventKind kind) {
        switch (kind) {
            case RunEventKind::Connected:
                return "CONNECTED";
            case RunEventKind::Start:
                return "START";
            case RunEventKind::Stop:
                return "STOP";
            case RunEventKind::Clear:
                return "CLEAR";
            case RunEventKind::Save:
                return "SAVE";
            case RunEventKind::Refused:
                return "REFUSED";
            case RunEventKind::LinkLost:
                return "LINK_LOST";
            case RunEventKind::End:
                return "END";
            case RunEventKind::Reconnected:
                return "RECONNECTED";
            case RunEventKind::SaveCut:
                return "SAVE_CUT";
            case RunEventKind::Alarm:
                return "ALARM";
            case RunEventKind::Session:
                return "SESSION";
        }
        return "?";
    }

private:
    EventLog& m_log;
};

}  // namespace pidterm::test
