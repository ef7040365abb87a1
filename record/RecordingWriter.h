#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RunRecorder.h"

namespace pidterm {

/// The files of a recorder, written in the order things happened (RecordingRow gives the format,
/// RecordingName the names). Single-threaded: FileRunRecorder runs it on its writer thread and
/// hands it the times its callers were called at, so the rows say when things happened, not
/// when they were written.
///
/// A recording begins at a START while recording is enabled and no file is open: the folder is
/// made, the file created and it takes the header, the last Connected event and the last Save
/// after it (so each file names its port and parameters), then START. From then on every sample
/// and event is a row, handed to the operating system as it is written. The file is synced when
/// a second has passed since the last sync as a sample is written, and at every STOP, SAVE, ALARM,
/// LINK_LOST and END; END closes it.
///
/// A failure to create, write or sync stops recording: the file is closed, Notice() says why,
/// and samples and events are dropped (the last Connected and Save are still kept) until the
/// next START begins a new file. Nothing here throws.
class RecordingWriter {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    /// When something happened, on both clocks.
    struct Moment {
        SteadyTime steady;
        WallTime wall;
    };

    /// Records into `folder` (UTF-8). `files` and `clock` (only its time zone is asked) must
    /// outlive the writer.
    RecordingWriter(std::string folder, RecordingFileSystem& files, RecordingClock& clock);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    void AddSample(const RecordedSample& sample, const Moment& at);
    void AddEvent(const RunEvent& event, const Moment& at);

    /// Off: the open file is synced and closed (without a row), no new one begins and the notice
    /// goes. On again: a new file begins at the next START, or at the next sample when sampling
    /// runs.
    void SetEnabled(bool enabled);

    /// The rows could not be handed over in time: recording stops with `reason` as a failure
    /// would, if a file is open.
    void GiveUp(const std::string& reason);

    /// "Recording stopped: <reason>" once recording has failed, until a new recording starts;
    /// empty otherwise.
    std::string Notice() const;

    bool Recording() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }

private:
    struct Stamped {
        Moment at;
        RunEvent event;
    };

    void Begin(const Moment& at);
    bool OpenNewFile(SteadyTime now);
    void WriteEventRow(const Stamped& stamped);
    void WriteLine();
    void Sync(SteadyTime now);
    void Fail(const std::string& what, const std::string& reason);
    void Close();
    RunTime TimeAt(SteadyTime at);
    void NoteParameters(const RunEvent& event, const Moment& at);

    std::string m_folder;
    RecordingFileSystem& m_files;
    RecordingClock& m_clock;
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
