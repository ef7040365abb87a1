#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Recording.h"
#include "RecordingFileSystem.h"

namespace pidterm {

/// Where a read may be taken up again in the middle of a file that has grown: the first event
/// line after a sample row, with what the reader had counted by then.
struct RecordingRestart {
    std::uint64_t offset = 0;    ///< the line's first byte in the file
    std::size_t position = 0;    ///< samples before it: the position of the next one
    std::size_t events = 0;      ///< events before it
    std::size_t lineNumber = 0;  ///< lines before it
    std::size_t skippedRows = 0;
    std::string skippedLines;  ///< the note's list of the rows left out so far
    double lastSeconds = 0;    ///< of the sample row before it: no later one may go back

    bool operator==(const RecordingRestart&) const = default;
};

/// What opening a recording gave.
struct RecordingLoad {
    /// The run; nothing when the file cannot be read, is empty or is not a recording.
    std::unique_ptr<Recording> recording;
    /// Why there is no run, naming the file (and the line), for a message box.
    std::string error;
    /// What was left out of a run that opened, naming the file and the lines, for the operator.
    std::vector<std::string> notes;
    /// Rows left out because a field was not what a recording holds.
    std::size_t skippedRows = 0;
    /// The last line had no line end, as while the file is still written, and was left out.
    bool tornLastLine = false;
    /// The read was stopped before the end of the file: no run, no error.
    bool cancelled = false;
    /// Each place the read may be taken up again, in file order (positions, events, lines and
    /// offsets counted from the file's beginning, also for a read taken up at one).
    std::vector<RecordingRestart> restarts;
};

/// Reads a recording (RecordingRow gives the format) into a Recording, at millions of rows a
/// second: bytes are taken in blocks of a megabyte, split at line ends where they lie, and each
/// field is parsed by hand; the values go into the series a batch at a time.
///
/// Whatever the bytes, it never fails otherwise than by saying so: a file whose first line is
/// not a recording's header is refused, a row with a bad field (or too few or too many fields,
/// or seconds before those of the sample row before it) is left out and counted, and a last line
/// without its line end, which may be a row cut in half, is left out and reported.
class RecordingReader {
public:
    /// `name` stands for the file in the messages.
    explicit RecordingReader(std::string name);
    /// Takes up the read of a file at `from`, one of its restarts: the bytes fed are the file's
    /// from `from.offset` on, and the recording made holds the samples and events from there
    /// (positions from 0), begun at `start` as the whole file's was. The notes and restarts are
    /// those a read of the whole file would give.
    RecordingReader(std::string name, const RecordingRestart& from, RunTime start);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    /// Takes the next bytes of the file, split anywhere.
    void Feed(std::string_view bytes);

    /// The restarts found so far (RecordingLoad::restarts).
    const std::vector<RecordingRestart>& Restarts() const { return m_restarts; }

    /// The file has ended: what it held. Once only.
    RecordingLoad Finish();

    /// How far a read has got: `done` bytes of the `total` the file held when it was opened (0
    /// when its size is not known; a file still being written may give more than `total`).
    /// Called on the reading thread, after each block.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

    /// Reads the file at `path` as it is now (a file still being written gives what it holds);
    /// the messages name it by `path`. `stop` is looked at before each block of a megabyte: once
    /// it is requested the read ends there, with `cancelled` set and no run. `progress`, when
    /// given, hears of each block read.
    static RecordingLoad Open(const std::string& path, RecordingFileSystem& files,
                              std::stop_token stop = {}, const Progress& progress = {});

private:
    enum class Stage { Header, Rows, NotARecording };
    struct Row;

    void FeedLines(const char* begin, const char* end);
    void Line(std::string_view line);
    void Header(std::string_view line);
    void Data(std::string_view line);
    bool QuickSample(std::string_view line);
    const char* Sample(const Row& row);
    void Take(const double* values);
    const char* Event(const Row& row);
    void Skip(const char* field);
    void FlushBatch();
    static RecordingLoad Refusal(std::string error);
    static RecordingLoad Stopped();
    void Conclude(RecordingLoad& load);

    std::string m_name;
    std::unique_ptr<Recording> m_recording;
    Stage m_stage = Stage::Header;
    std::size_t m_lineNumber = 0;
    std::size_t m_bytes = 0;
    std::string m_carry;           // a line not ended yet
    std::size_t m_lineOffset = 0;  // of the first byte of the line being read
    std::size_t m_carryOffset = 0;
    // Where a read taken up at a restart began: what came before it.
    RecordingRestart m_base;
    std::optional<RunTime> m_knownStart;
    bool m_anySample = false;  // a sample row was taken, here or before the restart
    bool m_lastWasSample = false;
    std::vector<RecordingRestart> m_restarts;
    bool m_overlong = false;

    std::size_t m_samples = 0;          // accepted sample rows; the position of the next one
    double m_lastSeconds = 0;           // of the last accepted sample: no later one may go back
    std::unique_ptr<double[]> m_batch;  // the rows not yet in the series, series by series
    std::size_t m_batched = 0;
    std::string m_setPointField;  // as the last accepted sample's row held them
    std::string m_rangeField;
    std::array<char, 29> m_lastTime{};  // of the last sample read field by field
    std::optional<RunTime> m_firstSampleTime;
    std::int64_t m_firstSampleMillis = 0;

    std::size_t m_skipped = 0;
    std::string m_skippedLines;  // the first few, for the note
};

}  // namespace pidterm
