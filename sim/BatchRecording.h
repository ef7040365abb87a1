#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RegulatorDevice.h"
#include "RunRecorder.h"

namespace pidterm {

class FileRunRecorder;

/// What a batch run records through: the terminal's own recorder (FileRunRecorder) writing one
/// file into a string, on a clock that reads the simulated time. The wall-clock times start at
/// 2026-01-05T09:00:00.000+00:00, the same for every run, in UTC.
class BatchRecording {
public:
    /// Records into `bytes`, which must outlive this; `keep` false: records nothing, the clock
    /// still runs.
    BatchRecording(std::string& bytes, bool keep);
    /// Returns once every row is in `bytes`.
    ~BatchRecording();

    /// Whether rows are recorded.
    bool Keeps() const { return m_recorder != nullptr; }
    SimTime Now() const { return m_clock.now; }
    void SetNow(SimTime now) { m_clock.now = now; }

    void AddEvent(const RunEvent& event);
    void AddSample(const RecordedSample& sample);

private:
    /// The recorder's clocks, at the simulated time.
    class Clock final : public RecordingClock {
    public:
        SimTime now{0};

        std::chrono::steady_clock::time_point Steady() override;
        std::chrono::system_clock::time_point Wall() override;
        std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point) override { return 0; }
    };
    /// One recording file, in memory.
    class MemoryFiles final : public RecordingFileSystem {
    public:
        explicit MemoryFiles(std::string& bytes) : m_bytes(bytes) {}

        std::string MakeFolder(const std::string&) override { return {}; }
        Created CreateNew(const std::string&, const std::string&) override;
        Opened OpenToRead(const std::string&) override { return {nullptr, "not kept"}; }

    private:
        std::string& m_bytes;
    };

    Clock m_clock;
    MemoryFiles m_files;
    std::unique_ptr<FileRunRecorder> m_recorder;  // null: nothing recorded
};

}  // namespace pidterm
