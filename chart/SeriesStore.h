#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "LargeBlock.h"
#include "SeriesSnapshot.h"

namespace pidterm {

/// The points of one line series, kept in ascending X, for as many points as a month of sampling
/// brings (13 million and more).
///
/// A point whose X is the previous one plus 1, as sampling adds them, is appended in O(1) and
/// costs its Y value and a share of the summary (about 8.7 bytes); its X is not stored. Any other
/// X still lands in X order (after the points with the same X), at the cost of a rebuild when it
/// goes before the last point.
///
/// A pyramid of per-block minima and maxima, each level combining four entries of the one below,
/// gives the exact minimum and maximum of any index range in O(log N), so a redraw never has to
/// visit the points themselves.
class SeriesStore {
public:
    struct Point {
        double x = 0;
        double y = 0;
    };

    struct Extremes {
        double min = 0;
        double max = 0;
    };

    SeriesStore();
    ~SeriesStore();
    SeriesStore(const SeriesStore&) = delete;
    SeriesStore& operator=(const SeriesStore&) = delete;

    /// Inserts the point after every point whose X is not greater.
    void Add(double x, double y);

    /// Adds the points (x0, ys[0]), (x0 + 1, ys[1]), ... as that many calls of Add would, but
    /// without walking the summary for each point when they go after the last one: a file of
    /// millions of samples loads at the speed of copying its values.
    void AddConsecutive(double x0, std::span<const double> ys);

    /// Removes every point and gives their memory back.
    void Clear();

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    /// The point at `index` (< Size()) in X order.
    Point At(std::size_t index) const { return {XAt(index), YAt(index)}; }
    double XAt(std::size_t index) const;
    double YAt(std::size_t index) const {
        return m_chunks[index >> kChunkBits][index & (kChunkSize - 1)];
    }

    /// The index of the first point whose X is at least `x`; Size() when there is none.
    std::size_t LowerBound(double x) const;
    /// The index of the first point whose X is greater than `x`; Size() when there is none.
    std::size_t UpperBound(double x) const;

    /// The least and greatest Y over the points [begin, end), begin < end <= Size().
    Extremes RangeExtremes(std::size_t begin, std::size_t end) const;

    /// Changes whenever a point that was in the store moves or goes (a clear, or a point added
    /// before the last one); appending leaves it alone.
    std::uint64_t Generation() const { return m_generation; }

    /// The least and greatest Y of all points, kept as points arrive. Not for an empty store.
    Extremes YRange() const { return m_yRange; }

    /// Bytes held for the points and their summary.
    std::size_t MemoryBytes() const;

    /// The points held now, for reading elsewhere (another thread too) while this store goes on
    /// taking points or is cleared. Cheap: it shares the store's memory instead of copying it.
    SeriesSnapshot Snapshot() const;

private:
    static constexpr std::size_t kChunkBits = series_layout::kChunkBits;
    static constexpr std::size_t kChunkSize = series_layout::kChunkSize;
    static constexpr std::size_t kBlockBits = 5;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
    static constexpr std::size_t kFanOutBits = 2;
    static constexpr std::size_t kFanOut = std::size_t{1} << kFanOutBits;
    static constexpr std::size_t kGroupChunks = kLargeBlockBytes / (kChunkSize * sizeof(double));
    static constexpr std::size_t kSingleChunks = 4;
    static constexpr std::size_t kFirstChunkSize = 512;
    static_assert(kChunkSize % kFirstChunkSize == 0 && kFirstChunkSize % kBlockSize == 0);

    using Run = series_layout::Run;

    void Grow();
    std::shared_ptr<double[]> NewChunk();
    void Append(double y);
    void InsertAt(std::size_t index, double x, double y);
    void AppendInChunk(std::span<const double> ys);
    void SummariseBlock(std::size_t block, Extremes extremes);
    static std::vector<Extremes> Parents(const std::vector<Extremes>& level);
    std::size_t FirstRunEndingAtOrAfter(double x, bool strictly) const;
    std::size_t RunEnd(std::size_t run) const;
    double RunLastX(std::size_t run) const;
    Extremes ScanExtremes(std::size_t begin, std::size_t end) const;
    Extremes SummaryExtremes(std::size_t beginBlock, std::size_t endBlock) const;

    // Shared with snapshots. A point once written is never changed in place: appending writes
    // past every snapshot's end, and clearing or rebuilding only drops the store's references.
    std::vector<std::shared_ptr<double[]>> m_chunks;
    // The rest of the last group of chunks, the next one last.
    std::vector<std::shared_ptr<double[]>> m_spareChunks;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;  ///< points the chunks have room for
    std::vector<Run> m_runs;
    // m_levels[0][b] summarises block b of kBlockSize points; m_levels[k + 1][i] combines
    // m_levels[k][kFanOut * i] to m_levels[k][kFanOut * i + kFanOut - 1]. The last level has one
    // entry.
    std::vector<std::vector<Extremes>> m_levels;
    Extremes m_yRange;
    std::uint64_t m_generation = 0;
};

}  // namespace pidterm
