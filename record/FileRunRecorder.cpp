#include "FileRunRecorder.h"

#include <chrono>
#include <utility>

namespace pidterm {

FileRunRecorder::FileRunRecorder(std::string folder, const Services& services,
                                 std::size_t queueCapacity)
    : m_folder(std::move(folder)),
      m_clock(services.clock),
      m_capacity(queueCapacity),
      m_writer(m_folder, services.files, services.clock),
      m_thread([this] { Run(); }) {}

FileRunRecorder::~FileRunRecorder() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

RecordingWriter::Moment FileRunRecorder::Now() {
    return {m_clock.Steady(), m_clock.Wall()};
}

void FileRunRecorder::AddSample(const RecordedSample& sample) {
    // Switched off, no sample can begin a file: switching on again is queued behind it.
    if (!m_enabled) return;
    Item item{ItemKind::Sample, Now(), sample, nullptr};
    const std::lock_guard lock(m_mutex);
    if (m_dropping) return;
    if (m_queue.size() < m_capacity) {
        m_queue.push_back(std::move(item));
        ++m_queued;
        return;
    }
    // The writer has been stuck for as long as the queue lasts: it gives the file up once it
    // can, and until then this notice is shown.
    m_dropping = true;
    m_notice = "Recording stopped: ";
    if (!m_path.empty()) m_notice += "cannot write " + m_path + ": ";
    m_notice += kTooSlow;
    m_queue.push_back({ItemKind::GiveUp, item.at, {}, nullptr});
    m_ownNoticeAfter = ++m_queued;
}

void FileRunRecorder::AddEvent(const RunEvent& event) {
    // A save is stamped with when the regulator took its set point, as the graphs time it.
    RecordingWriter::Moment at = Now();
    const auto since = std::chrono::duration_cast<RecordingWriter::SteadyTime::duration>(
        std::chrono::duration<double>(event.sinceSetPointTaken));
    at.steady -= since;
    at.wall -= std::chrono::duration_cast<RecordingWriter::WallTime::duration>(since);
    Queue({ItemKind::Event, at, {}, std::make_unique<RunEvent>(event)});
    // The process ends after these: the message box of a lost link, the program's end.
    if (event.kind == RunEventKind::LinkLost || event.kind == RunEventKind::End) {
        WaitUntilWritten();
    }
}

void FileRunRecorder::SetEnabled(bool enabled) {
    m_enabled = enabled;
    Queue({enabled ? ItemKind::Enable : ItemKind::Disable, Now(), {}, nullptr});
    if (enabled) return;
    const std::lock_guard lock(m_mutex);
    m_notice.clear();
    m_ownNoticeAfter = m_queued;
}

void FileRunRecorder::Queue(Item item) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(item));
        ++m_queued;
        m_urgent = true;
    }
    m_wake.notify_one();
}

std::string FileRunRecorder::Notice() const {
    const std::lock_guard lock(m_mutex);
    return m_notice;
}

bool FileRunRecorder::Recording() const {
    const std::lock_guard lock(m_mutex);
    return m_recording;
}

std::string FileRunRecorder::Path() const {
    const std::lock_guard lock(m_mutex);
    return m_path;
}

void FileRunRecorder::WaitUntilWritten() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_queued;
    m_urgent = true;
    m_wake.notify_one();
    m_written.wait(lock, [&] { return m_done >= target; });
}

// The writer thread: samples wait up to kWritePeriod to be written together, anything else is
// written at once.
void FileRunRecorder::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, kWritePeriod, [&] { return m_urgent || m_stopping; });
        m_urgent = false;
        while (!m_queue.empty()) {
            const Item item = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            Handle(item);
            lock.lock();
            ++m_done;
            Publish();
        }
        m_written.notify_all();
        if (m_stopping) return;
    }
}

void FileRunRecorder::Handle(const Item& item) {
    switch (item.kind) {
        case ItemKind::Sample:
            m_writer.AddSample(item.sample, item.at);
            break;
        case ItemKind::Event:
            m_writer.AddEvent(*item.event, item.at);
            break;
        case ItemKind::Enable:
        case ItemKind::Disable:
            m_writer.SetEnabled(item.kind == ItemKind::Enable);
            break;
        case ItemKind::GiveUp:
            m_writer.GiveUp(kTooSlow);
            break;
    }
}

// Under the lock, after each item: what the other threads may ask.
void FileRunRecorder::Publish() {
    m_recording = m_writer.Recording();
    if (m_path != m_writer.Path()) m_path = m_writer.Path();
    if (m_done < m_ownNoticeAfter) return;
    if (m_dropping || m_notice != m_writer.Notice()) m_notice = m_writer.Notice();
    m_dropping = false;
}

}  // namespace pidterm
