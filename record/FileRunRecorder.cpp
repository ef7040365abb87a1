#include "FileRunRecorder.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

namespace pidterm {

namespace {

// "2 s", "0.05 s": the wait as the notice names it.
std::string Seconds(std::chrono::milliseconds wait) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", std::chrono::duration<double>(wait).count());
    return text;
}

// Waits on `condition` until `done` holds, for at most `limit` (for ever when it is the
// greatest): whether it holds.
template <typename Done>
bool WaitAtMost(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                std::chrono::milliseconds limit, Done done) {
    if (limit != std::chrono::milliseconds::max()) return condition.wait_for(lock, limit, done);
    condition.wait(lock, done);
    return true;
}

}  // namespace

struct FileRunRecorder::Item {
    enum class Kind : std::uint8_t { Sample, Event, Enable, Disable, GiveUp };

    Kind kind = Kind::Sample;
    RecordingWriter::Moment at;
    RecordedSample sample;
    std::unique_ptr<RunEvent> event;  // a sample's item stays small
};

struct FileRunRecorder::Shared {
    Shared(const std::string& folder, const Services& services)
        : writer(folder, services.files, services.clock) {}

    void Run();
    void Handle(const Item& item);
    void Publish();

    std::mutex mutex;
    std::condition_variable wake;     // the writer waits on it
    std::condition_variable written;  // WaitUntilWritten and the recorder's end wait on it
    std::deque<Item> queue;
    bool urgent = false;     // the writer is to write at once
    bool stopping = false;   // the writer is to write the rest and end
    bool abandoned = false;  // the recorder is gone: the writer takes no further item
    bool ended = false;      // the writer has returned
    bool dropping = false;   // samples are dropped until the writer gave up the file
    std::uint64_t queued = 0;
    std::uint64_t done = 0;
    // The writer's notice is not shown until it has handled this item: until then the notice
    // is the one the sampling thread set (none after switching off, the full queue's, the last
    // rows' that did not reach the disk in time).
    std::uint64_t ownNoticeAfter = 0;
    // A LINK_LOST or END waited in vain for the writer to handle this item.
    std::uint64_t stalledAt = 0;
    std::string notice;
    std::string path;
    bool recording = false;
    RecordingWriter writer;  // on the writer thread only
};

FileRunRecorder::FileRunRecorder(std::string folder, const Services& services,
                                 std::size_t queueCapacity, std::chrono::milliseconds lastRowsWait)
    : m_folder(std::move(folder)),
      m_clock(services.clock),
      m_capacity(queueCapacity),
      m_lastRowsWait(lastRowsWait),
      m_shared(std::make_shared<Shared>(m_folder, services)),
      m_thread([shared = m_shared] { shared->Run(); }) {}

// A writer the disk holds is detached, not joined: the thread keeps what it shares alive, and
// takes no further item once it returns from the disk.
FileRunRecorder::~FileRunRecorder() {
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    shared.stopping = true;
    shared.wake.notify_one();
    const bool stalled = shared.done < shared.stalledAt;
    const auto limit = stalled ? std::chrono::milliseconds(0) : m_lastRowsWait;
    if (WaitAtMost(shared.written, lock, limit, [&] { return shared.ended; })) {
        lock.unlock();
        m_thread.join();
        return;
    }
    shared.abandoned = true;
    lock.unlock();
    m_thread.detach();
}

RecordingWriter::Moment FileRunRecorder::Now() {
    return {m_clock.Steady(), m_clock.Wall()};
}

void FileRunRecorder::AddSample(const RecordedSample& sample) {
    // Switched off, no sample can begin a file: switching on again is queued behind it.
    if (!m_enabled) return;
    Item item{Item::Kind::Sample, Now(), sample, nullptr};
    Shared& shared = *m_shared;
    const std::lock_guard lock(shared.mutex);
    if (shared.dropping) return;
    if (shared.queue.size() < m_capacity) {
        shared.queue.push_back(std::move(item));
        ++shared.queued;
        return;
    }
    // The writer has been stuck for as long as the queue lasts: it gives the file up once it
    // can, and until then this notice is shown.
    shared.dropping = true;
    shared.notice = "Recording stopped: ";
    if (!shared.path.empty()) shared.notice += "cannot write " + shared.path + ": ";
    shared.notice += kTooSlow;
    shared.queue.push_back({Item::Kind::GiveUp, item.at, {}, nullptr});
    shared.ownNoticeAfter = ++shared.queued;
}

void FileRunRecorder::AddEvent(const RunEvent& event) {
    // A save is stamped with when the regulator took its set point, as the graphs time it.
    RecordingWriter::Moment at = Now();
    const auto since = std::chrono::duration_cast<RecordingWriter::SteadyTime::duration>(
        std::chrono::duration<double>(event.sinceSetPointTaken));
    at.steady -= since;
    at.wall -= std::chrono::duration_cast<RecordingWriter::WallTime::duration>(since);
    Queue({Item::Kind::Event, at, {}, std::make_unique<RunEvent>(event)});
    // The process ends after these: the message box of a lost link, the program's end.
    if (event.kind == RunEventKind::LinkLost || event.kind == RunEventKind::End) {
        WaitForLastRows();
    }
}

// Waits for the disk as long as the process may outlive a stalled disk; past that, the notice
// says what may be missing, until the writer has caught up.
void FileRunRecorder::WaitForLastRows() {
    if (WaitUntilWritten(m_lastRowsWait)) return;
    Shared& shared = *m_shared;
    const std::lock_guard lock(shared.mutex);
    if (shared.done >= shared.queued) return;  // caught up since
    shared.notice = "Recording stopped: ";
    if (!shared.path.empty()) shared.notice += "cannot write " + shared.path + ": ";
    shared.notice += "the disk has not taken the last rows within " + Seconds(m_lastRowsWait) +
                     "; they may be missing";
    shared.ownNoticeAfter = shared.queued;
    shared.stalledAt = shared.queued;
}

void FileRunRecorder::SetEnabled(bool enabled) {
    m_enabled = enabled;
    Queue({enabled ? Item::Kind::Enable : Item::Kind::Disable, Now(), {}, nullptr});
    if (enabled) return;
    Shared& shared = *m_shared;
    const std::lock_guard lock(shared.mutex);
    shared.notice.clear();
    shared.ownNoticeAfter = shared.queued;
}

void FileRunRecorder::Queue(Item item) {
    Shared& shared = *m_shared;
    {
        const std::lock_guard lock(shared.mutex);
        shared.queue.push_back(std::move(item));
        ++shared.queued;
        shared.urgent = true;
    }
    shared.wake.notify_one();
}

std::string FileRunRecorder::Notice() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->notice;
}

bool FileRunRecorder::Recording() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->recording;
}

std::string FileRunRecorder::Path() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->path;
}

void FileRunRecorder::WaitUntilWritten() {
    WaitUntilWritten(std::chrono::milliseconds::max());
}

bool FileRunRecorder::WaitUntilWritten(std::chrono::milliseconds limit) {
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    const std::uint64_t target = shared.queued;
    shared.urgent = true;
    shared.wake.notify_one();
    return WaitAtMost(shared.written, lock, limit, [&] { return shared.done >= target; });
}

// The writer thread: samples wait up to kWritePeriod to be written together, anything else is
// written at once.
void FileRunRecorder::Shared::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait_for(lock, kWritePeriod, [&] { return urgent || stopping; });
        urgent = false;
        while (!queue.empty() && !abandoned) {
            const Item item = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            Handle(item);
            lock.lock();
            ++done;
            Publish();
        }
        if (stopping && (queue.empty() || abandoned)) ended = true;
        written.notify_all();
        if (ended) return;
    }
}

void FileRunRecorder::Shared::Handle(const Item& item) {
    switch (item.kind) {
        case Item::Kind::Sample:
            writer.AddSample(item.sample, item.at);
            break;
        case Item::Kind::Event:
            writer.AddEvent(*item.event, item.at);
            break;
        case Item::Kind::Enable:
        case Item::Kind::Disable:
            writer.SetEnabled(item.kind == Item::Kind::Enable);
            break;
        case Item::Kind::GiveUp:
            writer.GiveUp(kTooSlow);
            break;
    }
}

// Under the lock, after each item: what the other threads may ask.
void FileRunRecorder::Shared::Publish() {
    recording = writer.Recording();
    if (path != writer.Path()) path = writer.Path();
    if (done < ownNoticeAfter) return;
    if (dropping || notice != writer.Notice()) notice = writer.Notice();
    dropping = false;
}

}  // namespace pidterm
