#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "EventLog.h"
#include "OperatorSide.h"
#include "Pause.h"
#include "ProcessEnd.h"

namespace pidterm::test {

/// Records pauses as "pause:MS" without sleeping.
class RecordingPause final : public Pause {
public:
    explicit RecordingPause(EventLog& log) : m_log(log) {}
    void Wait(std::chrono::milliseconds duration) override {
        if (m_log.recording) m_log.Add("pause:" + std::to_string(duration.count()));
    }

private:
    EventLog& m_log;
};

/// The nine fields in a map; records "message:TEXT/CAPTION" and "stop-sampling".
class FakeOperator final : public OperatorSide {
public:
    explicit FakeOperator(EventLog& log) : m_log(log) {}

    std::map<ParamField, std::string> fields;

    void ShowMessage(const std::string& text, const std::string& caption) override {
        if (m_log.recording) m_log.Add("message:" + text + "/" + caption);
    }
    void StopSampling() override { m_log.Add("stop-sampling"); }
    std::string GetField(ParamField field) override { return fields[field]; }
    void SetField(ParamField field, const std::string& text) override { fields[field] = text; }

private:
    EventLog& m_log;
};

/// Thrown by ThrowingProcessEnd in place of ending the process.
struct ProcessExited {
    int code;
};

/// Lets a test look at the state after a fatal end without forking.
class ThrowingProcessEnd final : public ProcessEnd {
public:
    [[noreturn]] void Exit(int code) override { throw ProcessExited{code}; }
};

/// For death tests: prints the log to stderr, so the parent can check the order of what happened
/// before the end, then ends the process for real.
class LoggingProcessEnd final : public ProcessEnd {
public:
    explicit LoggingProcessEnd(EventLog& log) : m_log(log) {}
    [[noreturn]] void Exit(int code) override {
        std::fprintf(stderr, "events:%s\n", m_log.Joined().c_str());
        std::fflush(stderr);
        std::_Exit(code);
    }

private:
    EventLog& m_log;
};

}  // namespace pidterm::test
