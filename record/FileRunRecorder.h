#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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
/// or END returns only once everything before it and its own row are written and synced: the
/// process ends after them.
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
    struct Services {
        RecordingFileSystem& files;  ///< used on the writer thread only
        RecordingClock& clock;       ///< its time zone asked on the writer thread
    };

    /// Ten minutes of samples at the sampling period of 200 ms, and some.
    static constexpr std::size_t kQueueCapacity = 4096;
    /// How long the writer may keep samples before it writes them.
    static constexpr std::chrono::milliseconds kWritePeriod{100};
    /// The notice's reason when the queue is full.
    static constexpr const char* kTooSlow = "the disk has not taken the rows for minutes";

    /// Records into `folder` (UTF-8), which is made when the first recording begins. The
    /// services must outlive the recorder.
    FileRunRecorder(std::string folder, const Services& services,
                    std::size_t queueCapacity = kQueueCapacity);
    /// Waits for the writer to write what was queued, then ends it.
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
    /// writer syncs).
    void WaitUntilWritten();

    /// Whether a file is open and taking rows, as of the last thing written.
    bool Recording() const;

    /// The path of the file being written, or of the last one; empty before the first.
    std::string Path() const;

private:
    enum class ItemKind : std::uint8_t { Sample, Event, Enable, Disable, GiveUp };

    struct Item {
        ItemKind kind = ItemKind::Sample;
        RecordingWriter::Moment at;
        RecordedSample sample;
        std::unique_ptr<RunEvent> event;  // a sample's item stays small
    };

    RecordingWriter::Moment Now();
    void Queue(Item item);
    void Run();
    void Handle(const Item& item);
    void Publish();

    std::string m_folder;
    RecordingClock& m_clock;
    const std::size_t m_capacity;
    bool m_enabled = true;  // as the sampling thread last set it
    RecordingWriter m_writer;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // the writer waits on it
    std::condition_variable m_written;  // WaitUntilWritten waits on it
    std::deque<Item> m_queue;
    bool m_urgent = false;    // the writer is to write at once
    bool m_stopping = false;  // the writer is to write the rest and end
    bool m_dropping = false;  // samples are dropped until the writer gave up the file
    std::uint64_t m_queued = 0;
    std::uint64_t m_done = 0;
    // The writer's notice is not shown until it has handled this item: until then the notice
    // is the one the sampling thread set (none after switching off, or the full queue's).
    std::uint64_t m_ownNoticeAfter = 0;
    std::string m_notice;
    std::string m_path;
    bool m_recording = false;

    std::thread m_thread;  // last: started once everything it uses exists
};

}  // namespace pidterm
