#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "RecorderSwitch.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RunRecorder.h"

namespace pidterm {

/// Records runs into files of a folder (RecordingRow gives the format, RecordingName the names).
///
/// A recording begins at a START while recording is enabled (on by default) and no file is
/// open: the file is created and takes the header, the last Connected event and the last Save
/// after it (so each file names its port and parameters), then START. From then on every sample
/// and event is a row, written to the operating system within the call. The file is synced when
/// a second has passed since the last sync as a sample is written, and at every STOP, SAVE,
/// LINK_LOST and END; END closes it.
///
/// A failure to create, write or sync stops recording: the file is closed, Notice() says why,
/// and samples and events are dropped (the last Connected and Save are still kept) until the
/// next START begins a new file. Nothing here throws.
class FileRunRecorder final : public RunRecorder, public RecorderSwitch {
public:
    struct Services {
        RecordingFileSystem& files;
        RecordingClock& clock;
    };

    /// Records into `folder` (UTF-8), which is made when the first recording begins. The
    /// services must outlive the recorder.
    FileRunRecorder(std::string folder, const Services& services);
    ~FileRunRecorder() override;
    FileRunRecorder(const FileRunRecorder&) = delete;
    FileRunRecorder& operator=(const FileRunRecorder&) = delete;

    void AddSample(const RecordedSample& sample) override;
    void AddEvent(const RunEvent& event) override;
    std::string Notice() const override;

    /// Off: the open file is synced and closed (without a row) and no new one begins; the
    /// notice goes. On again: a new file begins at the next START, or at the next sample when
    /// sampling runs.
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return m_enabled; }

    /// The folder the recordings go into (UTF-8).
    const std::string& Folder() const { return m_folder; }

    /// Whether a file is open and taking rows.
    bool Recording() const { return m_file != nullptr; }

    /// The path of the file being written, or of the last one; empty before the first.
    const std::string& Path() const { return m_path; }

private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    struct Stamped {
        SteadyTime at;
        RunEvent event;
    };

    void Begin(SteadyTime now);
    bool OpenNewFile(SteadyTime now);
    void WriteEventRow(const Stamped& stamped);
    void WriteLine();
    void Sync(SteadyTime now);
    void Fail(const std::string& what, const std::string& reason);
    void Close();
    RunTime TimeAt(SteadyTime at);
    void NoteParameters(const RunEvent& event, SteadyTime now);

    std::string m_folder;
    Services m_services;
    bool m_enabled = true;
    bool m_sampling = false;
    bool m_beginAtNextSample = false;
    std::optional<Stamped> m_connected;
    std::optional<Stamped> m_lastSave;
    std::string m_setPoint;  // encoded, as the rows hold them
    std::string m_range;

    std::unique_ptr<RecordingFile> m_file;
    std::string m_path;
    std::string m_notice;
    // The recording's start on both clocks: a row's time is the start's wall time plus the steady
    // time since, so setting the wall clock cannot reorder rows.
    SteadyTime m_start{};
    std::int64_t m_startUnixMillis = 0;
    SteadyTime m_lastSync{};
    std::string m_line;  // the row being written; emptied once written
};

}  // namespace pidterm
