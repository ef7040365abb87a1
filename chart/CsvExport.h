#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "SeriesSnapshot.h"

namespace pidterm {

/// One column of an export: its title in the header line and the points it holds.
struct CsvColumn {
    std::string title;
    SeriesSnapshot points;
};

/// The points of a chart's series as comma-separated text: the header
/// `sample,seconds,<column titles>`, then one row per sample in ascending X, where the sample is
/// the X, the seconds are X times kSamplingPeriod to one decimal, and each column holds
/// its Y at that X in the shortest form that reads back as the same double. The columns of one
/// chart share their X, so their points line up; a column without a point at a row's X leaves
/// its field empty. The text is the same whatever the locale: `.` before decimals, `\n` ending
/// each line.
class CsvExport {
public:
    /// What Write ended with.
    enum class Result { Written, Cancelled, SinkFailed };

    /// Takes the next bytes of the text, in order; false when they could not be written.
    using Sink = std::function<bool(std::string_view bytes)>;
    /// Told after each block how many of all the points have been written.
    using Progress = std::function<void(std::size_t pointsDone, std::size_t pointsTotal)>;

    explicit CsvExport(std::vector<CsvColumn> columns);

    /// The points of all columns together.
    std::size_t Points() const { return m_points; }

    /// Gives the whole text to `sink` in blocks of about a megabyte. Stops before the next block
    /// once `stop` is requested (Cancelled) or at the first block the sink refuses (SinkFailed).
    /// Only reads the columns, so one export may be written by several threads at once.
    Result Write(const Sink& sink, std::stop_token stop = {}, const Progress& progress = {}) const;

private:
    std::string Header() const;

    std::vector<CsvColumn> m_columns;
    std::size_t m_points = 0;
};

}  // namespace pidterm
