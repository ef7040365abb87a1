/*
 * Holds one row per set point change, or a single row with the reason for a recording that cannot
 * be read, and gives each cell as text for display and, where it has one, as a number for sorting.
 * Add replaces the rows of a recording. Sorted leaves the rows where they are and returns their
 * indices in order, so those indices hold only until the next Add. Passes tests a row against the
 * filters, searching the same texts that are displayed.
 */
#include "RunsTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "FigureText.h"
#include "RecordingTime.h"

namespace pidterm {

namespace {

// A gain as the regulator reported it ("50", "12.5"), for sorting; nothing where the whole text
// is not a plain number.
std::optional<double> GainNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    // The fixed format takes no exponent, so "1e3" stops at the e and counts as no number, as does
    // "12.5 " with its trailing space. from_chars also accepts "inf" and "nan", which the finite
    // check turns away.
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct ColumnNames {
    const char* heading;
    const char* csv;
};

// Indexed directly by Column, so the rows must stand in the order of its enumerators. A column
// added there without a row here would have null names.
constexpr ColumnNames kNames[RunsTable::kColumns] = {
    {"When", "when"},
    {"Recording", "recording"},
    {"Step", "step"},
    {"Port", "port"},
    {"From", "set_point_from"},
    {"To", "set_point_to"},
    {"Prop_Gain", "prop_gain"},
    {"Intl_Gain", "intl_gain"},
    {"Deri_Gain", "deri_gain"},
    {"Rise (s)", "rise_s"},
    {"Overshoot", "overshoot"},
    {"Overshoot %", "overshoot_percent"},
    {"Peak (s)", "peak_s"},
    {"Settling (s)", "settling_s"},
    {"Steady-state error", "steady_state_error"},
    {"IAE (\u00b0C\u00b7s)", "iae"},
    {"Note", "note"},
};

std::string Optional(const std::optional<double>& value, int decimals) {
    return value ? FixedText(*value, decimals) : std::string();
}

// The local time of the change to the second: "2026-12-13 14:05:09".
std::string WhenText(RunTime when) {
    char text[RecordingTime::kLength];
    RecordingTime::Format(when, text);
    // The first 19 characters are the date (10), a separator and the time to the second (8); the
    // separator, at index 10, is replaced by a space.
    std::string out(text, 19);
    out[10] = ' ';
    return out;
}

// Works byte by byte. The cast is needed because tolower is undefined for negative values, which
// the bytes of non-ASCII characters can be where char is signed.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

const char* RunsTable::Heading(Column column) {
    return kNames[column].heading;
}

const char* RunsTable::CsvName(Column column) {
    return kNames[column].csv;
}

std::string RunsTable::Text(const Row& row, Column column) {
    const RunStep& s = row.step;
    // An unreadable row carries a RunStep with nothing but the file name filled in; without this
    // its default zeros would show as measured figures.
    if (row.unreadable && column != File && column != Note) return {};
    switch (column) {
        case When:
            return WhenText(s.when);
        case File:
            return s.file;
        case Step:
            return std::to_string(s.number);
        case Port:
            return s.port;
        case From:
            return FixedText(s.setPointFrom, 1);
        case To:
            return FixedText(s.setPointTo, 1);
        case PropGain:
            return s.propGain;
        case IntlGain:
            return s.intlGain;
        case DeriGain:
            return s.deriGain;
        case Rise:
            return Optional(s.riseTime, 1);
        case Overshoot:
            return Optional(s.overshoot, 2);
        case OvershootPercent:
            return Optional(s.overshootPercent, 1);
        case Peak:
            return Optional(s.peakTime, 1);
        case Settling:
            return Optional(s.settlingTime, 1);
        case SteadyStateError:
            return Optional(s.steadyStateError, 2);
        case Iae:
            return Optional(s.iae, 1);
        case Note:
            return row.note;
        case kColumns:
            break;
    }
    return {};
}

std::optional<double> RunsTable::Number(const Row& row, Column column) {
    const RunStep& s = row.step;
    if (row.unreadable) return std::nullopt;
    switch (column) {
        case When:
            // Milliseconds since 1970 are far below 2^53, so the double holds them exactly.
            return static_cast<double>(s.when.unixMillis);
        case Step:
            return static_cast<double>(s.number);
        case From:
            return s.setPointFrom;
        case To:
            return s.setPointTo;
        case Rise:
            return s.riseTime;
        case Overshoot:
            return s.overshoot;
        case OvershootPercent:
            return s.overshootPercent;
        case Peak:
            return s.peakTime;
        case Settling:
            return s.settlingTime;
        case SteadyStateError:
            return s.steadyStateError;
        case Iae:
            return s.iae;
        case PropGain:
            return GainNumber(s.propGain);
        case IntlGain:
            return GainNumber(s.intlGain);
        case DeriGain:
            return GainNumber(s.deriGain);
        // The columns that are plain text; Sorted compares those by their text instead.
        default:
            return std::nullopt;
    }
}

void RunsTable::Add(const RecordingSteps& recording) {
    // Removes the recording's earlier rows first, so adding it again after it has grown gives no
    // duplicates. This also applies when the new reading failed or has no steps; in the latter
    // case no row remains.
    std::erase_if(m_rows, [&](const Row& row) { return row.step.file == recording.file.name; });
    if (!recording.error.empty()) {
        Row row;
        row.step.file = recording.file.name;
        row.note = recording.error;
        row.unreadable = true;
        m_rows.push_back(std::move(row));
        return;
    }
    for (const RunStep& step : recording.steps)
        m_rows.push_back({step, recording.note, false});
}

std::vector<std::size_t> RunsTable::Sorted(Column column, bool ascending) const {
    std::vector<std::size_t> order(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Breaks ties by recording and step number, rising whichever way the column is sorted, so the
    // steps of one run stay in their order.
    const auto byPlace = [this](std::size_t a, std::size_t b) {
        const RunStep& x = m_rows[a].step;
        const RunStep& y = m_rows[b].step;
        return x.file != y.file ? x.file < y.file : x.number < y.number;
    };
    // Must name the columns for which Number has no case. The gains count as numeric, so "9" sorts
    // before "12.5", which as text would come after it.
    const bool numeric = column != File && column != Port && column != Note;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (numeric) {
            const std::optional<double> x = Number(m_rows[a], column);
            const std::optional<double> y = Number(m_rows[b], column);
            // Rows without a value go last in both directions: overshoots of 2, none and 5 sorted
            // descending give 5, 2, none.
            if (x.has_value() != y.has_value()) return x.has_value();
            if (x && *x != *y) return ascending ? *x < *y : *x > *y;
            return byPlace(a, b);
        }
        const std::string x = Lower(Text(m_rows[a], column));
        const std::string y = Lower(Text(m_rows[b], column));
        // Empty texts go last whichever way the column is sorted, as missing numbers do.
        if (x.empty() != y.empty()) return !x.empty();
        if (x != y) return ascending ? x < y : x > y;
        return byPlace(a, b);
    });
    return order;
}

bool RunsTable::Passes(const Row& row, std::optional<double> setPoint, const std::string& text) {
    // Compares the new set point, not the one before the change. The tolerance absorbs rounding,
    // so 0.1 + 0.2 still matches 0.3. An unreadable row has no set point and fails any such
    // filter.
    if (setPoint && (row.unreadable || std::fabs(row.step.setPointTo - *setPoint) > 1e-9))
        return false;
    if (text.empty()) return true;
    const std::string wanted = Lower(text);
    // Both filters must hold; for the text, a part of one of these cells is enough, whatever its
    // case: "com3" finds "COM3" and also "COM31". The measured figures are not searched, and an
    // unreadable row can match by its file name or note.
    for (Column column : {File, Port, PropGain, IntlGain, DeriGain, Note, When}) {
        if (Lower(Text(row, column)).find(wanted) != std::string::npos) return true;
    }
    return false;
}

}  // namespace pidterm
