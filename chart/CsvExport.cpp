#include "CsvExport.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "SamplingPeriod.h"

namespace pidterm {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// More than any row can take beyond the block: X in fixed notation may run to about 310
// characters (the seconds column), every other field to at most 24.
constexpr std::size_t kRowBytes = 1024;
constexpr std::size_t kFieldBytes = 32;
// A sample's time in tenths of a second.
constexpr std::int64_t kTenthsPerSample = kSamplingPeriod.count() / 100;
// Below this an integral X is a sample number, written with every digit; its time in tenths
// still fits in 63 bits.
constexpr double kIntegralLimit = 4611686018427387904.0;  // 2^62
static_assert(kTenthsPerSample <= 2, "the time in tenths of the largest sample must fit");
// A whole number, so that a division by it is as exact as the time allows.
constexpr double kSamplesPerSecond = 10.0 / kTenthsPerSample;
static_assert(10 % kTenthsPerSample == 0, "samples per second must be whole");

// Appends to a buffer that has room enough, without the checks of std::string.
class Row {
public:
    explicit Row(char* at) : m_at(at) {}
    char* End() const { return m_at; }

    void Put(char c) { *m_at++ = c; }

    void Shortest(double value) { m_at = std::to_chars(m_at, m_at + kFieldBytes, value).ptr; }

    void Integer(std::int64_t value) { m_at = std::to_chars(m_at, m_at + kFieldBytes, value).ptr; }

    // The sample number, then its time to one decimal: exact for whole X, whose time is a
    // whole number of tenths.
    void SampleAndSeconds(double x) {
        if (std::trunc(x) == x && std::fabs(x) < kIntegralLimit) {
            const auto sample = static_cast<std::int64_t>(x);
            Integer(sample);
            Put(',');
            const std::int64_t tenths = (sample < 0 ? -sample : sample) * kTenthsPerSample;
            if (sample < 0) Put('-');
            Integer(tenths / 10);
            Put('.');
            Put(static_cast<char>('0' + tenths % 10));
            return;
        }
        Shortest(x);
        Put(',');
        m_at = std::to_chars(m_at, m_at + kRowBytes / 2, x / kSamplesPerSecond,
                             std::chars_format::fixed, 1)
                   .ptr;
    }

private:
    char* m_at;
};

// A title as one field: quoted, with its quotes doubled, when it holds a separator, a quote or a
// line break.
std::string Field(const std::string& title) {
    if (title.find_first_of(",\"\r\n") == std::string::npos) return title;
    std::string quoted = "\"";
    for (char c : title) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

CsvExport::CsvExport(std::vector<CsvColumn> columns) : m_columns(std::move(columns)) {
    for (const CsvColumn& column : m_columns)
        m_points += column.points.Size();
}

std::string CsvExport::Header() const {
    std::string header = "sample,seconds";
    for (const CsvColumn& column : m_columns)
        header += ',' + Field(column.title);
    return header + '\n';
}

// Merges the columns by X: each row takes the least X any column has left, and from every column
// whose next point has that X, its Y.
CsvExport::Result CsvExport::Write(const Sink& sink, std::stop_token stop,
                                   const Progress& progress) const {
    if (stop.stop_requested()) return Result::Cancelled;
    if (!sink(Header())) return Result::SinkFailed;
    std::vector<SeriesSnapshot::Cursor> cursors;
    for (const CsvColumn& column : m_columns)
        cursors.emplace_back(column.points);
    std::vector<char> buffer(kBlockBytes + kRowBytes + m_columns.size() * kFieldBytes);
    char* const begin = buffer.data();
    std::size_t done = 0;
    Row row(begin);
    for (;;) {
        bool any = false;
        double x = 0;
        for (const SeriesSnapshot::Cursor& cursor : cursors) {
            if (cursor.AtEnd() || (any && cursor.X() >= x)) continue;
            x = cursor.X();
            any = true;
        }
        if (!any) break;
        row.SampleAndSeconds(x);
        for (SeriesSnapshot::Cursor& cursor : cursors) {
            row.Put(',');
            if (cursor.AtEnd() || cursor.X() != x) continue;
            row.Shortest(cursor.Y());
            cursor.Next();
            ++done;
        }
        row.Put('\n');
        if (static_cast<std::size_t>(row.End() - begin) < kBlockBytes) continue;
        if (!sink({begin, static_cast<std::size_t>(row.End() - begin)})) return Result::SinkFailed;
        row = Row(begin);
        if (progress) progress(done, m_points);
        if (stop.stop_requested()) return Result::Cancelled;
    }
    if (row.End() != begin && !sink({begin, static_cast<std::size_t>(row.End() - begin)})) {
        return Result::SinkFailed;
    }
    if (progress) progress(done, m_points);
    return Result::Written;
}

}  // namespace pidterm
