/*
 * Builds one recording row at a time and appends it to the caller's string. A sample's row is
 * written through a raw cursor into space made beforehand for the largest case, and the string is
 * then cut to what was used; an event's row is plain appends. Both give nine commas and a line
 * end, so the fields line up.
 */
#include "RecordingRow.h"

#include <algorithm>
#include <charconv>

#include "RecordingTime.h"

namespace pidterm {

namespace {

// Room for the longest field to_chars can write (a double in its shortest form, an int64).
constexpr std::size_t kNumberBytes = 32;

// Writes forward from a raw pointer and knows no end, so the caller must make enough room first.
class Line {
public:
    explicit Line(char* at) : m_at(at) {}
    char* End() const { return m_at; }
    void Put(char c) { *m_at++ = c; }
    void Time(RunTime time) { m_at = RecordingTime::Format(time, m_at); }
    void Number(double value) {
        m_at = std::to_chars(m_at, m_at + kNumberBytes, value).ptr;
        Put(',');
    }
    void Integer(std::int64_t value) { m_at = std::to_chars(m_at, m_at + kNumberBytes, value).ptr; }
    // Milliseconds as seconds with three decimals: 182 → 0.182, -5 → -0.005.
    void Seconds(std::int64_t millis) {
        if (millis < 0) Put('-');
        // The magnitude is taken in unsigned arithmetic because that of the lowest int64 does not
        // fit in an int64. The sign is already written: -5 / 1000 is 0 and would lose it.
        const std::uint64_t magnitude = millis < 0 ? 0 - static_cast<std::uint64_t>(millis)
                                                   : static_cast<std::uint64_t>(millis);
        m_at = std::to_chars(m_at, m_at + kNumberBytes, magnitude / 1000).ptr;
        const auto fraction = static_cast<unsigned>(magnitude % 1000);
        Put('.');
        Put(static_cast<char>('0' + fraction / 100));
        Put(static_cast<char>('0' + fraction / 10 % 10));
        Put(static_cast<char>('0' + fraction % 10));
        Put(',');
    }

private:
    char* m_at;
};

}  // namespace

void RecordingRow::AppendSample(std::string& out, RunTime time, std::int64_t millisSinceStart,
                                const RecordedSample& sample, std::string_view setPoint,
                                std::string_view range) {
    const std::size_t start = out.size();
    // The numbers need room for six fields of up to 32 bytes; a seventh share is spare. The 8
    // covers separators and the line end.
    out.resize(start + RecordingTime::kLength + 7 * kNumberBytes + setPoint.size() + range.size() +
               8);
    Line line(out.data() + start);
    line.Time(time);
    line.Put(',');
    line.Seconds(millisSinceStart);
    line.Integer(sample.sample);
    line.Put(',');
    line.Number(sample.temperature);
    line.Number(sample.proportional);
    line.Number(sample.integral);
    line.Number(sample.differential);
    char* end = line.End();
    end = std::copy(setPoint.begin(), setPoint.end(), end);
    *end++ = ',';
    end = std::copy(range.begin(), range.end(), end);
    *end++ = ',';
    *end++ = '\n';
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void RecordingRow::AppendEvent(std::string& out, RunTime time, std::string_view event) {
    char stamp[RecordingTime::kLength];
    RecordingTime::Format(time, stamp);
    out.append(stamp, sizeof stamp);
    // Nine commas leave the eight fields between time and event empty.
    out.append(RecordingRow::kFields - 1, ',');
    out += event;
    out += '\n';
}

}  // namespace pidterm
