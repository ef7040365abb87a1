#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "RecorderSwitch.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RecordingWriter.h"
#include "RunRecorder.h"

namespace pidterm {

/// Records runs into files of a folder, as RecordingWriter describes, on a thread of its own:
/// a call only stamps what it is handed with the time and queues it, so a slow disk never holds
/// the sampling tick up. Everything the file system is asked (making the folder, creating,
/// writing and syncing the file) happens on the writer thread.
///
/// The writer hands queued rows to the operating system within kWritePeriod (events at once),
/// so a killed process loses at most that much; it syncs as RecordingWriter says. A LINK_LOST
/// or END returns once everything before it and its own row are written and synced, or after
/// `lastRowsWait` when the disk has not done so by then: the process ends after them, and a disk
/// that stopped answering must not keep it alive. The notice then says the last rows may not be
/// on disk, until the writer has caught up. The recorder's end waits as long at most, and not at
/// all when a LINK_LOST or END already waited in vain; a writer still held by the disk is left
/// to finish on its own, touching nothing of the recorder's owner but the services.
///
/// The queue holds at most `queueCapacity` samples. A disk that keeps the writer from taking
/// them for that long (minutes) stops recording with a notice, as a failing disk does; samples
/// are then dropped, never waited for, until the writer has closed the file. Events are always
/// queued: they are few, and the last Connected and Save begin the next file.
///
/// Every public function is called from one thread, the sampling thread; Notice(), Recording()
/// and Path() may be called from any.
class FileRunRecorder final : public RunRecorder, public RecorderSwitch {
public:
    /// The services must outlive the recorder; once it left a writer held by the disk behind,
    /// they must live as long as the process (the writer may still be in them).
    struct Services {
        RecordingFileSystem& files;  ///< used on the writer thread only
        RecordingClock& clock;       ///< its time zone asked on the writer thread
    };

    /// Ten minutes of samples at the sampling period of 200 ms, and some.
    static constexpr std::size_t kQueueCapacity = 4096;
    /// How long the writer may keep samples before it writes them.
    static constexpr std::chrono::milliseconds kWritePeriod{100};
    /// How long a LINK_LOST or END, and the recorder's end, wait for the disk at most.
    static constexpr std::chrono::milliseconds kLastRowsWait{2000};
    /// The notice's reason when the queue is full.
    static constexpr const char* kTooSlow = "the disk has not taken the rows for minutes";

    /// Records into `folder` (UTF-8), which is made when the first recording begins. A
    /// `lastRowsWait` of milliseconds::max() waits for ever: for a batch that no operator waits
    /// for, whose file must be whole.
    FileRunRecorder(std::string folder, const Services& services,
                    std::size_t queueCapacity = kQueueCapacity,
                    std::chrono::milliseconds lastRowsWait = kLastRowsWait);
    /// Waits up to `lastRowsWait` for the writer to write what was queued, then ends it; a
    /// writer the disk still holds then is left behind, and writes nothing more.
    ~FileRunRecorder() override;
    FileRunRecorder(const FileRunRecorder&) = delete;
    FileRunRecorder& operator=(const FileRunRecorder&) = delete;

    void AddSample(const RecordedSample& sample) override;
    void AddEvent(const RunEvent& event) override;
    std::string Notice() const override;

    /// Off: the open file is synced and closed (without a row) and no new one begins; the
    /// notice goes at once. On again: a new file begins at the next START, or at the next
    /// sample when sampling runs.
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return m_enabled; }

    /// The folder the recordings go into (UTF-8).
    const std::string& Folder() const { return m_folder; }

    /// Returns once everything handed over so far has been written (and synced where the
    /// writer syncs). Without a limit: for tests and benchmarks, never the window's thread.
    void WaitUntilWritten();

    /// The same for at most `limit`: whether everything was written by then.
    bool WaitUntilWritten(std::chrono::milliseconds limit);

    /// Whether a file is open and taking rows, as of the last thing written.
    bool Recording() const;

    /// The path of the file being written, or of the last one; empty before the first.
    std::string Path() const;

private:
    struct Item;
    // What the writer thread shares with the recorder: kept alive by the thread itself, so a
    // writer left behind on a stalled disk never touches a recorder that is gone.
    struct Shared;

    RecordingWriter::Moment Now();
    void Queue(Item item);
    void WaitForLastRows();

    std::string m_folder;
    RecordingClock& m_clock;
    const std::size_t m_capacity;
    const std::chrono::milliseconds m_lastRowsWait;
    bool m_enabled = true;  // as the sampling thread last set it
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;  // last: started once everything it uses exists
};

}  // namespace pidterm
