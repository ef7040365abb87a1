/*
 * Writes a run's samples and events as rows of a file, beginning, syncing and closing that file as
 * events arrive. AddEvent and AddSample decide when Begin opens one, then append a row to m_line
 * and hand it over through WriteLine. An open m_file is what marks a recording as running; a
 * failed write or sync ends in Fail, which resets it, so callers test m_file again after each such
 * step. Row times are derived from the start that Begin stores.
 */
#include "RecordingWriter.h"

#include <filesystem>

#include "RecordingName.h"
#include "RecordingRow.h"
#include "RecordingText.h"

namespace pidterm {

namespace {

using std::chrono::milliseconds;

constexpr auto kSyncInterval = std::chrono::seconds(1);
// Names tried when the first is taken (two recordings begun within a second on one port).
constexpr int kNameAttempts = 100;

std::int64_t MillisBetween(std::chrono::steady_clock::time_point from,
                           std::chrono::steady_clock::time_point to) {
    // Floor rounds down for negative spans too, which occur when an event kept from before the
    // start is written: 1.5 ms earlier gives -2, not -1.
    return std::chrono::floor<milliseconds>(to - from).count();
}

// `name` in `folder`, with the platform's separator, in UTF-8 as both are. A folder that is not
// UTF-8, which Windows cannot convert, is joined as it is: the name only goes into messages.
std::string PathIn(const std::string& folder, const std::string& name) {
    const auto utf8 = [](const std::string& text) {
        // Going through char8_t makes the path read the bytes as UTF-8; from plain chars Windows
        // would take them in its own code page.
        return std::filesystem::path(
            std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
    };
    try {
        const std::u8string path = (utf8(folder) / utf8(name)).u8string();
        return {reinterpret_cast<const char*>(path.data()), path.size()};
    } catch (const std::exception&) {
        return folder + '/' + name;
    }
}

// Rows of the other kinds are covered by whichever sync comes next.
bool SyncsAfter(RunEventKind kind) {
    return kind == RunEventKind::Stop || kind == RunEventKind::Save ||
           kind == RunEventKind::LinkLost || kind == RunEventKind::End ||
           kind == RunEventKind::Alarm || kind == RunEventKind::Session;
}

}  // namespace

RecordingWriter::RecordingWriter(std::string folder, RecordingFileSystem& files,
                                 RecordingClock& clock)
    : m_folder(std::move(folder)), m_files(files), m_clock(clock) {}

RecordingWriter::~RecordingWriter() = default;

std::string RecordingWriter::Notice() const {
    return m_notice.empty() ? std::string() : "Recording stopped: " + m_notice;
}

void RecordingWriter::SetEnabled(bool enabled) {
    m_enabled = enabled;
    // No time is given here to start a recording at, so the beginning waits for the next sample's.
    // A file already open simply goes on.
    m_beginAtNextSample = enabled && m_sampling && !m_file;
    if (enabled) return;
    // Cleared before the sync, so that a failure of this last sync still leaves its notice. Close
    // then runs a second time, which changes nothing.
    m_notice.clear();
    if (m_file) {
        Sync(m_lastSync);
        Close();
    }
}

void RecordingWriter::GiveUp(const std::string& reason) {
    // Without an open file the call is ignored, and the notice of an earlier failure stays.
    if (m_file) Fail("cannot write " + m_path, reason);
}

void RecordingWriter::AddSample(const RecordedSample& sample, const Moment& at) {
    const SteadyTime now = at.steady;
    // Begin takes this sample's own time as the start, so its row has 0 seconds.
    if (m_beginAtNextSample) {
        m_beginAtNextSample = false;
        Begin(at);
    }
    if (!m_file) return;
    RecordingRow::AppendSample(m_line, TimeAt(now), MillisBetween(m_start, now), sample, m_setPoint,
                               m_range);
    WriteLine();
    // WriteLine may have closed the file. With a sync at 0 ms and samples every 182 ms, the one at
    // 910 ms does not sync and the one at 1092 ms does.
    if (m_file && now - m_lastSync >= kSyncInterval) Sync(now);
}

void RecordingWriter::AddEvent(const RunEvent& event, const Moment& at) {
    const SteadyTime now = at.steady;
    // Done even with no file open or recording disabled, so that a file begun later can still open
    // with these parameters.
    NoteParameters(event, at);
    switch (event.kind) {
        case RunEventKind::Start:
            m_sampling = true;
            m_beginAtNextSample = false;
            // STOP and LINK_LOST leave the file open, so a later START becomes one more row in it.
            if (!m_file && m_enabled) Begin(at);
            break;
        case RunEventKind::Stop:
        case RunEventKind::LinkLost:
        case RunEventKind::End:
            m_sampling = false;
            m_beginAtNextSample = false;
            break;
        default:
            break;
    }
    if (!m_file) return;
    WriteEventRow({at, event});
    if (m_file && SyncsAfter(event.kind)) Sync(now);
    if (event.kind == RunEventKind::End) Close();
}

// Keeps what a new file starts with, and the set point and range the rows carry.
void RecordingWriter::NoteParameters(const RunEvent& event, const Moment& at) {
    if (event.kind != RunEventKind::Connected && event.kind != RunEventKind::Save &&
        event.kind != RunEventKind::Reconnected)
        return;
    // A new connection brings its own values, so the save kept from the one before is dropped.
    // Save and Reconnected share the other slot: the later one wins.
    if (event.kind == RunEventKind::Connected) {
        m_connected = Stamped{at, event};
        m_lastSave.reset();
    } else {
        m_lastSave = Stamped{at, event};
    }
    // Encoded once per report rather than for every sample row.
    m_setPoint = RecordingText::Encode(event.read[kReadSetPoint]);
    m_range = RecordingText::Encode(event.read[kReadRange]);
}

void RecordingWriter::Begin(const Moment& at) {
    m_notice.clear();
    // The start must be set before OpenNewFile, whose file name comes from TimeAt.
    m_start = at.steady;
    m_startUnixMillis = std::chrono::floor<milliseconds>(at.wall.time_since_epoch()).count();
    m_lastSync = at.steady;
    if (!OpenNewFile(at.steady)) return;
    m_line = RecordingRow::kHeader;
    WriteLine();
    // Keeps its own time: connected 2 s before a start at 14:05:09.000, the row says 14:05:07.000.
    if (m_file && m_connected) WriteEventRow(*m_connected);
    if (m_file && m_lastSave) WriteEventRow(*m_lastSave);
}

bool RecordingWriter::OpenNewFile(SteadyTime now) {
    const std::string error = m_files.MakeFolder(m_folder);
    if (!error.empty()) {
        Fail("cannot create the folder " + m_folder, error);
        return false;
    }
    const std::string port = m_connected ? m_connected->event.port : std::string();
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const std::string name = RecordingName::Make(TimeAt(now), port, attempt);
        RecordingFileSystem::Created created = m_files.CreateNew(m_folder, name);
        // Set before the outcome is known, since the failure messages name it.
        m_path = PathIn(m_folder, name);
        if (created.file) {
            m_file = std::move(created.file);
            return true;
        }
        // Only a name already taken is worth another attempt; any other error ends the search.
        if (!created.exists) {
            Fail("cannot create " + m_path, created.error);
            return false;
        }
    }
    Fail("cannot create " + m_path, "too many recordings with this name");
    return false;
}

void RecordingWriter::WriteEventRow(const Stamped& stamped) {
    RecordingRow::AppendEvent(m_line, TimeAt(stamped.at.steady),
                              RecordingText::FormatEvent(stamped.event));
    WriteLine();
}

void RecordingWriter::WriteLine() {
    const std::string error = m_file->Write(m_line);
    // Emptied on failure too, so the next row never starts with an old one.
    m_line.clear();
    if (!error.empty()) Fail("cannot write " + m_path, error);
}

void RecordingWriter::Sync(SteadyTime now) {
    m_lastSync = now;
    const std::string error = m_file->Sync();
    if (!error.empty()) Fail("cannot write " + m_path, error);
}

void RecordingWriter::Fail(const std::string& what, const std::string& reason) {
    // Sampling state is left alone and no new beginning is requested, so the next sample does not
    // retry.
    m_notice = what + ": " + reason;
    Close();
}

void RecordingWriter::Close() {
    m_file.reset();
    m_line.clear();
}

RunTime RecordingWriter::TimeAt(SteadyTime at) {
    const std::int64_t unixMillis = m_startUnixMillis + MillisBetween(m_start, at);
    const std::chrono::system_clock::time_point wall{milliseconds(unixMillis)};
    // The offset is asked for each row's moment, so a change to summer time during a recording
    // shows in the rows after it.
    return {unixMillis, m_clock.UtcOffsetMinutes(wall)};
}

}  // namespace pidterm
