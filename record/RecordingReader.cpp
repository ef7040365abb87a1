#include "RecordingReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "RecordingRow.h"
#include "RecordingText.h"
#include "RecordingTime.h"

namespace pidterm {

namespace {

constexpr std::size_t kSeries = 5;
// Rows gathered before they go into the series, a batch in each: small enough for the
// allocator's ordinary blocks (40 kB), as a file of a few rows needs no more.
constexpr std::size_t kBatchRows = 1024;
// Far longer than any row written (an event with ten texts of ten bytes, each byte encoded, is
// under a kilobyte); a longer line is not one and is dropped as it streams by.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
// How long a first line may grow before the file is taken for something else.
constexpr std::size_t kMaxHeaderBytes = 4 * 1024;
constexpr std::size_t kBlockBytes = 1024 * 1024;
constexpr std::size_t kListedSkips = 5;
// The seconds a sample row may state, either way: 31,700 years, far beyond any run, while the
// start they give (the row's time less them, in milliseconds) stays a whole number of
// milliseconds in a double and well inside 64 bits.
constexpr double kMaxSeconds = 1e12;

constexpr std::string_view kHeaderLine =
    RecordingRow::kHeader.substr(0, RecordingRow::kHeader.size() - 1);
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr const char* kFieldNames[RecordingRow::kFields] = {
    "time",     "seconds",      "sample",    "temperature",      "proportional",
    "integral", "differential", "set_point", "regulation_range", "event",
};

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// A plain decimal as to_chars writes most numbers: an optional '-', digits, and a '.' with more
// digits. Up to 19 digits whose value is an exact double are divided by an exact power of ten,
// which rounds once and so gives what from_chars gives. Returns where it stopped, nothing when the
// number is not of that kind (exponents, longer digit strings); then from_chars must read it.
const char* ScanPlainNumber(const char* p, const char* const end, double& value) {
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    while (p != end && IsDigit(*p)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        ++digits;
    }
    int decimals = 0;
    if (p != end && *p == '.') {
        const char* const point = ++p;
        while (p != end && IsDigit(*p)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
            ++digits;
        }
        decimals = static_cast<int>(p - point);
        if (decimals == 0) return nullptr;
    }
    if (digits == 0 || digits > 19 || mantissa > (std::uint64_t{1} << 53) || decimals > 22) {
        return nullptr;
    }
    const double whole = static_cast<double>(mantissa);
    const double magnitude = decimals == 0 ? whole : whole / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return p;
}

// A number as to_chars writes one. Infinities and NaN are refused: no sample holds one.
bool ParseNumber(std::string_view field, double& value) {
    const char* const end = field.data() + field.size();
    if (ScanPlainNumber(field.data(), end, value) == end) return true;
    const auto [ptr, error] = std::from_chars(field.data(), end, value);
    return error == std::errc() && ptr == end && std::isfinite(value);
}

const char* CommaFrom(const char* p, const char* end) {
    return static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
}

// A number and the comma after it; past the comma, or nothing.
const char* NumberField(const char* p, const char* end, double& value) {
    const char* stop = ScanPlainNumber(p, end, value);
    if (stop != nullptr && stop != end && *stop == ',') return stop + 1;
    const char* const comma = CommaFrom(p, end);
    if (comma == nullptr || !ParseNumber({p, static_cast<std::size_t>(comma - p)}, value)) {
        return nullptr;
    }
    return comma + 1;
}

bool ParseInteger(std::string_view field, std::int64_t& value) {
    const auto [ptr, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && ptr == field.data() + field.size();
}

// An integer and the comma after it; past the comma, or nothing.
const char* IntegerField(const char* p, const char* end) {
    const char* const comma = CommaFrom(p, end);
    std::int64_t ignored = 0;
    if (comma == nullptr || !ParseInteger({p, static_cast<std::size_t>(comma - p)}, ignored)) {
        return nullptr;
    }
    return comma + 1;
}

bool TwoDigitsBelow(const char* p, int limit) {
    return IsDigit(p[0]) && IsDigit(p[1]) && (p[0] - '0') * 10 + (p[1] - '0') < limit;
}

// A time of the same day and offset as `last`, a time already read in full: only the time of
// day differs.
bool SameDayTime(const char* t, const char* last) {
    return std::memcmp(t, last, 11) == 0 && std::memcmp(t + 23, last + 23, 6) == 0 &&
           TwoDigitsBelow(t + 11, 24) && t[13] == ':' && TwoDigitsBelow(t + 14, 60) &&
           t[16] == ':' && TwoDigitsBelow(t + 17, 60) && t[19] == '.' && IsDigit(t[20]) &&
           IsDigit(t[21]) && IsDigit(t[22]);
}

}  // namespace

// A data line split at its commas.
struct RecordingReader::Row {
    std::array<std::string_view, RecordingRow::kFields> fields;

    // False when the line has more or fewer fields than a recording's.
    bool Split(std::string_view line) {
        const char* p = line.data();
        const char* const end = p + line.size();
        for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
            const char* comma = p;
            while (comma != end && *comma != ',')
                ++comma;
            if (comma == end) return false;
            fields[i] = {p, static_cast<std::size_t>(comma - p)};
            p = comma + 1;
        }
        fields.back() = {p, static_cast<std::size_t>(end - p)};
        return std::memchr(p, ',', static_cast<std::size_t>(end - p)) == nullptr;
    }
};

RecordingReader::RecordingReader(std::string name)
    : m_name(std::move(name)), m_recording(std::make_unique<Recording>()) {}

RecordingReader::RecordingReader(std::string name, const RecordingRestart& from, RunTime start)
    : m_name(std::move(name)), m_recording(std::make_unique<Recording>()) {
    m_stage = Stage::Rows;
    m_lineNumber = from.lineNumber;
    m_bytes = static_cast<std::size_t>(from.offset);
    m_lastSeconds = from.lastSeconds;
    m_skipped = from.skippedRows;
    m_skippedLines = from.skippedLines;
    m_base = from;
    m_knownStart = start;
    m_anySample = true;
    m_lastWasSample = true;
}

RecordingReader::~RecordingReader() = default;

void RecordingReader::Feed(std::string_view bytes) {
    m_bytes += bytes.size();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (m_stage == Stage::NotARecording || p == end) return;
    if (!m_carry.empty() || m_overlong) {
        const auto* newline = static_cast<const char*>(std::memchr(p, '\n', bytes.size()));
        const char* const stop = newline != nullptr ? newline : end;
        if (!m_overlong) m_carry.append(p, stop);
        if (m_carry.size() > kMaxLineBytes) {
            m_overlong = true;
            m_carry.clear();
        }
        if (newline == nullptr) {
            if (m_stage == Stage::Header && (m_overlong || m_carry.size() > kMaxHeaderBytes))
                Line(m_carry);  // refused as it is
            return;
        }
        if (m_overlong) {
            ++m_lineNumber;
            m_overlong = false;
            if (m_stage == Stage::Header) {
                m_stage = Stage::NotARecording;
                return;
            }
            Skip("line length");
        } else {
            m_lineOffset = m_carryOffset;
            Line(m_carry);
        }
        m_carry.clear();
        p = newline + 1;
    }
    FeedLines(p, end);
}

void RecordingReader::FeedLines(const char* p, const char* const end) {
    while (p != end && m_stage != Stage::NotARecording) {
        const auto* newline =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (newline == nullptr) {
            const std::size_t rest = static_cast<std::size_t>(end - p);
            if (rest > kMaxLineBytes) {
                m_overlong = true;
            } else {
                m_carry.assign(p, rest);
                m_carryOffset = m_bytes - rest;
            }
            if (m_stage == Stage::Header && (m_overlong || rest > kMaxHeaderBytes)) {
                Line({p, rest});
            }
            return;
        }
        m_lineOffset = m_bytes - static_cast<std::size_t>(end - p);
        Line({p, static_cast<std::size_t>(newline - p)});
        p = newline + 1;
    }
}

void RecordingReader::Line(std::string_view line) {
    ++m_lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (m_stage == Stage::Rows) {
        Data(line);
    } else if (m_stage == Stage::Header) {
        Header(line);
    }
}

void RecordingReader::Header(std::string_view line) {
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        line.remove_prefix(kByteOrderMark.size());
    }
    m_stage = line == kHeaderLine ? Stage::Rows : Stage::NotARecording;
}

void RecordingReader::Data(std::string_view line) {
    if (QuickSample(line)) return;
    if (line.size() > kMaxLineBytes) {
        Skip("line length");
        return;
    }
    Row row;
    if (!row.Split(line)) {
        Skip("number of fields");
        return;
    }
    const char* bad = row.fields[9].empty() ? Sample(row) : Event(row);
    if (bad != nullptr) Skip(bad);
}

// The usual row in one pass: a sample's, on the day and with the set point and range of the
// sample before. Whatever else, or a field this does not take, goes to the field by field path,
// which also names a bad field.
bool RecordingReader::QuickSample(std::string_view line) {
    constexpr std::size_t kTime = RecordingTime::kLength;
    if (m_samples == 0 || line.size() <= kTime || line[kTime] != ',' ||
        !SameDayTime(line.data(), m_lastTime.data())) {
        return false;
    }
    const char* const end = line.data() + line.size();
    double values[kSeries];
    const char* p = NumberField(line.data() + kTime + 1, end, values[0]);
    if (p != nullptr && (std::fabs(values[0]) > kMaxSeconds || values[0] < m_lastSeconds))
        return false;
    if (p != nullptr) p = IntegerField(p, end);
    for (std::size_t i = 1; i < kSeries && p != nullptr; ++i)
        p = NumberField(p, end, values[i]);
    const std::size_t setPoint = m_setPointField.size();
    const std::size_t range = m_rangeField.size();
    if (p == nullptr || static_cast<std::size_t>(end - p) != setPoint + range + 2 ||
        std::memcmp(p, m_setPointField.data(), setPoint) != 0 || p[setPoint] != ',' ||
        std::memcmp(p + setPoint + 1, m_rangeField.data(), range) != 0 || end[-1] != ',') {
        return false;
    }
    Take(values);
    return true;
}

void RecordingReader::Take(const double* values) {
    m_lastSeconds = values[0];
    m_anySample = true;
    m_lastWasSample = true;
    for (std::size_t i = 0; i < kSeries; ++i)
        m_batch[i * kBatchRows + m_batched] = values[i];
    ++m_samples;
    if (++m_batched == kBatchRows) FlushBatch();
}

// Checks every field before it takes any, so a bad row leaves nothing behind.
const char* RecordingReader::Sample(const Row& row) {
    const auto& f = row.fields;
    const std::optional<RunTime> time = RecordingTime::Parse(f[0]);
    if (!time) return kFieldNames[0];
    double values[kSeries];
    // Seconds that go back would fold the run onto itself and shorten a step: such a row is bad.
    if (!ParseNumber(f[1], values[0]) || std::fabs(values[0]) > kMaxSeconds ||
        (m_anySample && values[0] < m_lastSeconds)) {
        return kFieldNames[1];
    }
    std::int64_t sampleNumber = 0;
    if (!ParseInteger(f[2], sampleNumber)) return kFieldNames[2];
    for (std::size_t i = 1; i < kSeries; ++i)
        if (!ParseNumber(f[2 + i], values[i])) return kFieldNames[2 + i];

    if (f[7] != m_setPointField || f[8] != m_rangeField || m_samples == 0) {
        std::optional<std::string> setPoint = RecordingText::Decode(f[7]);
        if (!setPoint) return kFieldNames[7];
        std::optional<std::string> range = RecordingText::Decode(f[8]);
        if (!range) return kFieldNames[8];
        auto& references = m_recording->m_references;
        if (references.empty() || references.back().setPoint != *setPoint ||
            references.back().range != *range) {
            references.push_back({m_samples, std::move(*setPoint), std::move(*range)});
        }
        m_setPointField = f[7];
        m_rangeField = f[8];
    }
    if (!m_firstSampleTime) {
        // Made with the first sample: a file with none, or none that reads, never needs it.
        m_batch = std::make_unique_for_overwrite<double[]>(kSeries * kBatchRows);
        m_firstSampleTime = time;
        m_firstSampleMillis = std::llround(values[0] * 1000);
    }
    std::copy(f[0].begin(), f[0].end(), m_lastTime.begin());
    Take(values);
    return nullptr;
}

const char* RecordingReader::Event(const Row& row) {
    for (std::size_t i = 1; i + 1 < RecordingRow::kFields; ++i)
        if (!row.fields[i].empty()) return kFieldNames[i];
    const std::optional<RunTime> time = RecordingTime::Parse(row.fields[0]);
    if (!time) return kFieldNames[0];
    std::optional<RunEvent> event = RecordingText::ParseEvent(row.fields[9]);
    if (!event) return kFieldNames[9];
    // The first event after a sample: a read of the grown file may start again here, its
    // samples and events to come being all the step reports from here on need.
    if (m_lastWasSample) {
        m_restarts.push_back({m_lineOffset, m_base.position + m_samples,
                              m_base.events + m_recording->m_events.size(), m_lineNumber - 1,
                              m_skipped, m_skippedLines, m_lastSeconds});
        m_lastWasSample = false;
    }
    m_recording->m_events.push_back({m_samples, 0, *time, std::move(*event)});
    return nullptr;
}

void RecordingReader::Skip(const char* field) {
    if (m_skipped < kListedSkips) {
        if (m_skipped != 0) m_skippedLines += ", ";
        m_skippedLines += "line " + std::to_string(m_lineNumber) + " (" + field + ")";
    } else if (m_skipped == kListedSkips) {
        m_skippedLines += ", ...";
    }
    ++m_skipped;
}

void RecordingReader::FlushBatch() {
    if (m_batched == 0) return;
    Recording& r = *m_recording;
    SeriesStore* const stores[kSeries] = {&r.m_seconds, &r.m_temperature, &r.m_proportional,
                                          &r.m_integral, &r.m_differential};
    const auto x0 = static_cast<double>(m_samples - m_batched);
    for (std::size_t i = 0; i < kSeries; ++i) {
        stores[i]->AddConsecutive(x0, {m_batch.get() + i * kBatchRows, m_batched});
    }
    m_batched = 0;
}

RecordingLoad RecordingReader::Refusal(std::string error) {
    RecordingLoad load;
    load.error = std::move(error);
    return load;
}

RecordingLoad RecordingReader::Finish() {
    if (m_bytes == 0) return Refusal(m_name + " is empty: it holds no recording.");
    const bool unended = !m_carry.empty() || m_overlong;
    // Nothing but the beginning of a header yet: a recording that is being created.
    const bool headerCut =
        m_stage == Stage::Header && !m_overlong && kHeaderLine.substr(0, m_carry.size()) == m_carry;
    if (m_stage == Stage::NotARecording || (m_stage == Stage::Header && !headerCut)) {
        return Refusal(m_name + ", line 1: not a recording (a recording's first line is " +
                       std::string(kHeaderLine) + ").");
    }
    FlushBatch();
    RecordingLoad load;
    if (unended) {
        load.tornLastLine = true;
        load.notes.push_back(m_name + ", line " + std::to_string(m_lineNumber + 1) +
                             ": the last line is incomplete (the file may still be being "
                             "written); the run was opened without it.");
    }
    if (m_skipped != 0) {
        load.skippedRows = m_skipped;
        load.notes.push_back(m_name + ": " + std::to_string(m_skipped) +
                             (m_skipped == 1 ? " row" : " rows") +
                             " with a bad field left out: " + m_skippedLines + ".");
    }
    Conclude(load);
    load.restarts = std::move(m_restarts);
    return load;
}

// The recording's start, and each event's seconds from it.
void RecordingReader::Conclude(RecordingLoad& load) {
    Recording& r = *m_recording;
    if (m_knownStart) {
        r.m_start = *m_knownStart;
    } else if (m_firstSampleTime) {
        r.m_start = {m_firstSampleTime->unixMillis - m_firstSampleMillis,
                     m_firstSampleTime->utcOffsetMinutes};
    } else if (!r.m_events.empty()) {
        r.m_start = r.m_events.front().time;
        for (const TimedRunEvent& e : r.m_events) {
            if (e.event.kind != RunEventKind::Start) continue;
            r.m_start = e.time;
            break;
        }
    }
    for (TimedRunEvent& e : r.m_events)
        e.seconds = static_cast<double>(e.time.unixMillis - r.m_start.unixMillis) / 1000;
    load.recording = std::move(m_recording);
}

RecordingLoad RecordingReader::Open(const std::string& path, RecordingFileSystem& files,
                                    std::stop_token stop, const Progress& progress) {
    if (stop.stop_requested()) return Stopped();
    RecordingFileSystem::Opened opened = files.OpenToRead(path);
    if (!opened.source) return Refusal("Cannot read " + path + ": " + opened.error + ".");
    RecordingReader reader(path);
    // Not zeroed: a small file touches only the pages it fills.
    const auto block = std::make_unique_for_overwrite<char[]>(kBlockBytes);
    std::uint64_t done = 0;
    for (;;) {
        if (stop.stop_requested()) return Stopped();
        std::string error;
        const std::size_t got = opened.source->Read(block.get(), kBlockBytes, error);
        if (!error.empty()) return Refusal("Cannot read " + path + ": " + error + ".");
        if (got == 0) break;
        reader.Feed({block.get(), got});
        done += got;
        if (progress) progress(done, opened.size);
    }
    return reader.Finish();
}

RecordingLoad RecordingReader::Stopped() {
    RecordingLoad load;
    load.cancelled = true;
    return load;
}

}  // namespace pidterm
