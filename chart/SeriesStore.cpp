#include "SeriesStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pidterm {

namespace {

SeriesStore::Extremes Combine(SeriesStore::Extremes a, SeriesStore::Extremes b) {
    return {std::min(a.min, b.min), std::max(a.max, b.max)};
}

constexpr SeriesStore::Extremes kNothing{std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity()};

}  // namespace

SeriesStore::SeriesStore() = default;
SeriesStore::~SeriesStore() = default;

void SeriesStore::Add(double x, double y) {
    if (m_size == 0) {
        m_runs.push_back({x, 0});
        Append(y);
        return;
    }
    const double lastX = RunLastX(m_runs.size() - 1);
    if (x == lastX + 1) {
        Append(y);  // the usual case: the next sample number
    } else if (x >= lastX) {
        m_runs.push_back({x, m_size});
        Append(y);
    } else {
        InsertAt(UpperBound(x), x, y);
    }
}

void SeriesStore::AddConsecutive(double x0, std::span<const double> ys) {
    if (ys.empty()) return;
    if (m_size != 0 && x0 < RunLastX(m_runs.size() - 1)) {
        for (std::size_t i = 0; i < ys.size(); ++i)
            Add(x0 + static_cast<double>(i), ys[i]);
        return;
    }
    if (m_size == 0 || x0 != RunLastX(m_runs.size() - 1) + 1) m_runs.push_back({x0, m_size});
    while (!ys.empty()) {
        if (m_size == m_capacity) Grow();
        const std::size_t count = std::min(m_capacity - m_size, ys.size());
        AppendInChunk(ys.first(count));
        ys = ys.subspan(count);
    }
}

// Values that all fit into the room left in the last chunk, summarised a block at a time.
void SeriesStore::AppendInChunk(std::span<const double> ys) {
    std::copy(ys.begin(), ys.end(), m_chunks.back().get() + (m_size & (kChunkSize - 1)));
    if (m_size == 0) m_yRange = {ys[0], ys[0]};
    while (!ys.empty()) {
        const std::size_t count = std::min(kBlockSize - (m_size & (kBlockSize - 1)), ys.size());
        Extremes block{ys[0], ys[0]};
        for (std::size_t i = 1; i < count; ++i) {
            block.min = ys[i] < block.min ? ys[i] : block.min;
            block.max = ys[i] > block.max ? ys[i] : block.max;
        }
        m_yRange = Combine(m_yRange, block);
        m_size += count;
        SummariseBlock((m_size - 1) >> kBlockBits, block);
        ys = ys.subspan(count);
    }
}

void SeriesStore::Clear() {
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_spareChunks.clear();
    m_spareChunks.shrink_to_fit();
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_levels.clear();
    m_levels.shrink_to_fit();
    m_size = 0;
    m_capacity = 0;
    m_yRange = {};
    ++m_generation;
}

// Not zeroed: a page becomes resident only as the points arrive (or with the rest of its huge
// page). A store's first chunks come one by one, so a short run costs no more than it holds; a
// long one's come a group at a time out of one large block (LargeBlock.h), handed out as the
// points reach them.
// Room for the next point. The first chunk starts small and doubles until it has a chunk's
// size, so a store of a few points (a short recording opened, a test) does not take half a
// megabyte; a snapshot that holds the smaller copy keeps it, and the points it shows in it.
void SeriesStore::Grow() {
    if (m_chunks.empty() || m_capacity < kChunkSize) {
        const std::size_t capacity = m_chunks.empty() ? kFirstChunkSize : 2 * m_capacity;
        std::shared_ptr<double[]> chunk = capacity == kChunkSize
                                              ? NewChunk()
                                              : std::make_shared_for_overwrite<double[]>(capacity);
        if (!m_chunks.empty()) {
            std::copy_n(m_chunks.back().get(), m_size, chunk.get());
            m_chunks.pop_back();
        }
        m_chunks.push_back(std::move(chunk));
        m_capacity = capacity;
        return;
    }
    m_chunks.push_back(NewChunk());
    m_capacity += kChunkSize;
}

std::shared_ptr<double[]> SeriesStore::NewChunk() {
    if (m_chunks.size() < kSingleChunks)
        return std::make_shared_for_overwrite<double[]>(kChunkSize);
    if (m_spareChunks.empty()) {
        const std::shared_ptr<double[]> group = NewLargeBlock(kGroupChunks * kChunkSize);
        for (std::size_t i = kGroupChunks; i-- > 0;)
            m_spareChunks.emplace_back(group, group.get() + i * kChunkSize);
    }
    std::shared_ptr<double[]> chunk = std::move(m_spareChunks.back());
    m_spareChunks.pop_back();
    return chunk;
}

void SeriesStore::Append(double y) {
    if (m_size == m_capacity) Grow();
    m_chunks.back()[m_size & (kChunkSize - 1)] = y;
    m_yRange = m_size == 0 ? Extremes{y, y} : Combine(m_yRange, {y, y});
    ++m_size;
    SummariseBlock((m_size - 1) >> kBlockBits, {y, y});
}

// A point before the last one: rare (the sample numbers only go back after the series were
// cleared), so the store is simply rebuilt in order.
void SeriesStore::InsertAt(std::size_t index, double x, double y) {
    std::vector<Point> points;
    points.reserve(m_size + 1);
    for (std::size_t i = 0; i < m_size; ++i) {
        if (i == index) points.push_back({x, y});
        points.push_back(At(i));
    }
    if (index == m_size) points.push_back({x, y});
    Clear();
    for (const Point& point : points) {
        Add(point.x, point.y);
    }
}

// Takes the extremes of points just appended to `block` into the summary of that block and of
// every level above.
void SeriesStore::SummariseBlock(std::size_t block, Extremes extremes) {
    if (m_levels.empty()) m_levels.emplace_back();
    std::size_t index = block;
    for (std::size_t k = 0;; ++k, index >>= kFanOutBits) {
        std::vector<Extremes>& level = m_levels[k];
        if (index == level.size()) {
            level.push_back(extremes);
        } else {
            level[index] = Combine(level[index], extremes);
        }
        if (level.size() == 1) break;
        if (k + 1 == m_levels.size()) m_levels.push_back(Parents(m_levels[k]));
    }
}

// A new level over `level`, which has just outgrown a single entry.
std::vector<SeriesStore::Extremes> SeriesStore::Parents(const std::vector<Extremes>& level) {
    std::vector<Extremes> parents((level.size() + kFanOut - 1) / kFanOut, kNothing);
    for (std::size_t i = 0; i < level.size(); ++i) {
        parents[i >> kFanOutBits] = Combine(parents[i >> kFanOutBits], level[i]);
    }
    return parents;
}

std::size_t SeriesStore::RunEnd(std::size_t run) const {
    return run + 1 < m_runs.size() ? m_runs[run + 1].begin : m_size;
}

double SeriesStore::RunLastX(std::size_t run) const {
    return m_runs[run].x0 + static_cast<double>(RunEnd(run) - 1 - m_runs[run].begin);
}

double SeriesStore::XAt(std::size_t index) const {
    const auto after =
        std::upper_bound(m_runs.begin(), m_runs.end(), index,
                         [](std::size_t i, const Run& run) { return i < run.begin; });
    const Run& run = *(after - 1);
    return run.x0 + static_cast<double>(index - run.begin);
}

std::size_t SeriesStore::LowerBound(double x) const {
    const std::size_t r = FirstRunEndingAtOrAfter(x, false);
    if (r == m_runs.size()) return m_size;
    const Run& run = m_runs[r];
    const double offset = x > run.x0 ? std::ceil(x - run.x0) : 0;
    return run.begin + static_cast<std::size_t>(offset);
}

std::size_t SeriesStore::UpperBound(double x) const {
    const std::size_t r = FirstRunEndingAtOrAfter(x, true);
    if (r == m_runs.size()) return m_size;
    const Run& run = m_runs[r];
    const double offset = x >= run.x0 ? std::floor(x - run.x0) + 1 : 0;
    return run.begin + static_cast<std::size_t>(offset);
}

// The first run whose last X is at least `x` (greater than `x` when `strictly`); the number of
// runs when there is none. Runs end in ascending X, so this is a binary search.
std::size_t SeriesStore::FirstRunEndingAtOrAfter(double x, bool strictly) const {
    std::size_t low = 0;
    std::size_t high = m_runs.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const double lastX = RunLastX(mid);
        if (strictly ? lastX > x : lastX >= x) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

SeriesStore::Extremes SeriesStore::RangeExtremes(std::size_t begin, std::size_t end) const {
    const std::size_t firstBlock = (begin + kBlockSize - 1) >> kBlockBits;
    const std::size_t endBlock = end >> kBlockBits;
    if (firstBlock >= endBlock) return ScanExtremes(begin, end);
    Extremes extremes = SummaryExtremes(firstBlock, endBlock);
    extremes = Combine(extremes, ScanExtremes(begin, firstBlock << kBlockBits));
    return Combine(extremes, ScanExtremes(endBlock << kBlockBits, end));
}

SeriesStore::Extremes SeriesStore::ScanExtremes(std::size_t begin, std::size_t end) const {
    Extremes extremes = kNothing;
    while (begin < end) {
        const double* chunk = m_chunks[begin >> kChunkBits].get();
        const std::size_t from = begin & (kChunkSize - 1);
        const std::size_t to = std::min(kChunkSize, from + (end - begin));
        for (std::size_t i = from; i < to; ++i) {
            extremes.min = chunk[i] < extremes.min ? chunk[i] : extremes.min;
            extremes.max = chunk[i] > extremes.max ? chunk[i] : extremes.max;
        }
        begin += to - from;
    }
    return extremes;
}

// Blocks [beginBlock, endBlock), all of them full: at each level the entries up to the next
// boundary of the level above on the left and from the last one on the right, then the rest one
// level up. Each level's entries are read in short contiguous runs.
SeriesStore::Extremes SeriesStore::SummaryExtremes(std::size_t beginBlock,
                                                   std::size_t endBlock) const {
    Extremes extremes = kNothing;
    for (std::size_t k = 0; beginBlock < endBlock; ++k) {
        const std::vector<Extremes>& level = m_levels[k];
        const std::size_t alignedBegin = (beginBlock + kFanOut - 1) & ~(kFanOut - 1);
        const std::size_t alignedEnd = endBlock & ~(kFanOut - 1);
        if (alignedBegin >= alignedEnd) {
            for (std::size_t i = beginBlock; i < endBlock; ++i) {
                extremes = Combine(extremes, level[i]);
            }
            break;
        }
        for (std::size_t i = beginBlock; i < alignedBegin; ++i) {
            extremes = Combine(extremes, level[i]);
        }
        for (std::size_t i = alignedEnd; i < endBlock; ++i) {
            extremes = Combine(extremes, level[i]);
        }
        beginBlock = alignedBegin >> kFanOutBits;
        endBlock = alignedEnd >> kFanOutBits;
    }
    return extremes;
}

SeriesSnapshot SeriesStore::Snapshot() const {
    return SeriesSnapshot({m_chunks.begin(), m_chunks.end()}, m_runs, m_size);
}

std::size_t SeriesStore::MemoryBytes() const {
    std::size_t bytes = m_chunks.capacity() * sizeof(m_chunks[0]) +
                        (m_capacity + m_spareChunks.size() * kChunkSize) * sizeof(double) +
                        m_runs.capacity() * sizeof(Run) + m_levels.capacity() * sizeof(m_levels[0]);
    for (const std::vector<Extremes>& level : m_levels) {
        bytes += level.capacity() * sizeof(Extremes);
    }
    return bytes;
}

}  // namespace pidterm
