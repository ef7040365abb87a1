#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace pidterm {

/// How a series store lays out its points, shared with the snapshots it hands out.
namespace series_layout {
/// Y values live in chunks of 2^kChunkBits points, each allocated once and never moved.
inline constexpr std::size_t kChunkBits = 16;
inline constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;

/// Points [begin, next run's begin) have X = x0, x0 + 1, ...
struct Run {
    double x0;
    std::size_t begin;
};
}  // namespace series_layout

/// The points a SeriesStore held at one moment, readable on any thread while the store goes on.
///
/// It shares the store's chunks instead of copying them: the store only ever writes past the
/// points a snapshot covers (appending) or drops its own references (clearing, rebuilding), so
/// what a snapshot reads never changes and stays alive as long as the snapshot does. Taking one
/// costs a pointer per 65536 points and a copy of the runs.
class SeriesSnapshot {
public:
    using Chunk = std::shared_ptr<const double[]>;

    SeriesSnapshot() = default;
    SeriesSnapshot(std::vector<Chunk> chunks, std::vector<series_layout::Run> runs,
                   std::size_t size)
        : m_chunks(std::move(chunks)), m_runs(std::move(runs)), m_size(size) {}

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    double XAt(std::size_t index) const;
    double YAt(std::size_t index) const {
        return m_chunks[index >> series_layout::kChunkBits]
                       [index & (series_layout::kChunkSize - 1)];
    }

    /// Reads the points in X order, one after the other, without searching for each X.
    class Cursor {
    public:
        explicit Cursor(const SeriesSnapshot& points);

        bool AtEnd() const { return m_index == m_points->m_size; }
        /// The current point; not at the end.
        double X() const { return m_x; }
        double Y() const { return m_points->YAt(m_index); }
        /// Moves on to the next point; not at the end.
        void Next();

    private:
        void Settle();

        const SeriesSnapshot* m_points;
        std::size_t m_index = 0;
        std::size_t m_run = 0;
        double m_x = 0;
    };

private:
    std::vector<Chunk> m_chunks;
    std::vector<series_layout::Run> m_runs;
    std::size_t m_size = 0;
};

}  // namespace pidterm
