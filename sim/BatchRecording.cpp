#include "BatchRecording.h"

#include <limits>

#include "FileRunRecorder.h"

namespace pidterm {

namespace {

// 2026-01-05T09:00:00Z: the wall time of switch-on, the same for every run.
constexpr std::int64_t kWallStartMillis = 1767603600000;

class MemoryFile final : public RecordingFile {
public:
    explicit MemoryFile(std::string& bytes) : m_bytes(bytes) {}
    std::string Write(std::string_view bytes) override {
        m_bytes += bytes;
        return {};
    }
    std::string Sync() override { return {}; }

private:
    std::string& m_bytes;
};

}  // namespace

BatchRecording::BatchRecording(std::string& bytes, bool keep) : m_files(bytes) {
    if (!keep) return;
    // A batch hands rows over far faster than real time: its queue takes them all instead of
    // giving the recording up as a stalled disk would make it, and its END waits for all of
    // them, however long that takes.
    m_recorder = std::make_unique<FileRunRecorder>(
        "batch", FileRunRecorder::Services{m_files, m_clock},
        std::numeric_limits<std::size_t>::max(), std::chrono::milliseconds::max());
}

BatchRecording::~BatchRecording() = default;

void BatchRecording::AddEvent(const RunEvent& event) {
    if (m_recorder) m_recorder->AddEvent(event);
}

void BatchRecording::AddSample(const RecordedSample& sample) {
    if (m_recorder) m_recorder->AddSample(sample);
}

std::chrono::steady_clock::time_point BatchRecording::Clock::Steady() {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(now));
}

std::chrono::system_clock::time_point BatchRecording::Clock::Wall() {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(kWallStartMillis)) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(now);
}

RecordingFileSystem::Created BatchRecording::MemoryFiles::CreateNew(const std::string&,
                                                                    const std::string&) {
    return {std::make_unique<MemoryFile>(m_bytes), false, {}};
}

}  // namespace pidterm
