/*
 * Turns two cursor positions into figures for a set of series, and those figures into clipboard
 * text. MeasureBetweenCursors works out the elapsed time once and hands it to Measure, which reads
 * the store of one series at a time. CursorStatsText needs only the finished figures, not the
 * stores.
 */
#include "CursorStats.h"

#include <algorithm>

#include "FigureText.h"

namespace pidterm {

namespace {

// Sums the half-open range [begin, end). Kept sums must already have followed the store as far as
// `end`.
double SumOf(const CursorSeries& series, std::size_t begin, std::size_t end) {
    if (series.sums) return series.sums->Sum(*series.store, begin, end);
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i)
        sum += series.store->YAt(i);
    return sum;
}

CursorStats::Series Measure(const CursorSeries& series, std::size_t a, std::size_t b,
                            std::optional<double> seconds) {
    // Cursors 7 and 3 give [3, 8), five samples; the range holds at least one, so the mean never
    // divides by 0.
    const std::size_t begin = std::min(a, b);
    const std::size_t end = std::max(a, b) + 1;
    const SeriesStore& store = *series.store;
    CursorStats::Series figures;
    figures.name = std::string(series.name);
    figures.atA = store.YAt(a);
    figures.atB = store.YAt(b);
    figures.difference = figures.atB - figures.atA;
    // Swapping the cursors flips both signs, so the slope stays: 2 in 30 s and -2 in -30 s are
    // both 4 per minute.
    if (seconds && *seconds != 0) figures.slopePerMinute = figures.difference / *seconds * 60;
    const SeriesStore::Extremes extremes = store.RangeExtremes(begin, end);
    figures.min = extremes.min;
    figures.max = extremes.max;
    figures.mean = SumOf(series, begin, end) / static_cast<double>(end - begin);
    return figures;
}

}  // namespace

CursorStats MeasureBetweenCursors(std::size_t a, std::size_t b, const SampleTimes& times,
                                  std::span<const CursorSeries> series) {
    CursorStats stats;
    stats.a = a;
    stats.b = b;
    // The smaller index is taken from the larger because an unsigned difference would wrap below
    // 0.
    stats.samples = (a < b ? b - a : a - b) + 1;
    if (std::max(a, b) < times.Size()) stats.seconds = times.TimeAt(b) - times.TimeAt(a);
    for (const CursorSeries& one : series)
        stats.series.push_back(Measure(one, a, b, stats.seconds));
    return stats;
}

std::string CursorStatsText(const CursorStats& stats) {
    std::string text =
        "A: sample " + std::to_string(stats.a) + ", B: sample " + std::to_string(stats.b) + ", " +
        std::to_string(stats.samples) + " samples, " +
        (stats.seconds ? FixedText(*stats.seconds, 1) + " s" : "time unknown") + "\n";
    text += "series\tat A\tat B\tB - A\tper minute\tmin\tmax\tmean\n";
    for (const CursorStats::Series& s : stats.series) {
        // A missing slope leaves its cell empty but keeps the tab, so the later columns stay under
        // their headers.
        text += s.name + "\t" + FixedText(s.atA, 2) + "\t" + FixedText(s.atB, 2) + "\t" +
                SignedFixedText(s.difference, 2) + "\t" +
                (s.slopePerMinute ? SignedFixedText(*s.slopePerMinute, 3) : "") + "\t" +
                FixedText(s.min, 2) + "\t" + FixedText(s.max, 2) + "\t" + FixedText(s.mean, 3) +
                "\n";
    }
    return text;
}

}  // namespace pidterm
