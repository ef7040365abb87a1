#include "LineEnvelope.h"

#include <algorithm>

namespace pidterm {

namespace {

void AppendColumn(const SeriesStore& store, std::size_t begin, std::size_t end,
                  std::vector<SeriesStore::Point>& out) {
    if (end - begin <= 4) {
        for (std::size_t i = begin; i < end; ++i)
            out.push_back(store.At(i));
        return;
    }
    const SeriesStore::Point first = store.At(begin);
    const SeriesStore::Point last = store.At(end - 1);
    const SeriesStore::Extremes extremes = store.RangeExtremes(begin + 1, end - 1);
    const double middle = first.x + (last.x - first.x) / 2;
    out.push_back(first);
    out.push_back({middle, extremes.min});
    out.push_back({middle, extremes.max});
    out.push_back(last);
}

}  // namespace

void LineEnvelope(const SeriesStore& store, double xBegin, double xEnd, int columns,
                  std::vector<SeriesStore::Point>& out) {
    out.clear();
    if (store.Empty() || columns <= 0 || !(xBegin <= xEnd)) return;
    const std::size_t begin = store.LowerBound(xBegin);
    const std::size_t end = store.UpperBound(xEnd);
    if (begin > 0) out.push_back(store.At(begin - 1));
    if (end - begin <= 2 * static_cast<std::size_t>(columns)) {
        for (std::size_t i = begin; i < end; ++i)
            out.push_back(store.At(i));
    } else {
        const double width = (xEnd - xBegin) / columns;
        std::size_t columnBegin = begin;
        for (int c = 1; c <= columns; ++c) {
            const std::size_t columnEnd =
                c == columns ? end
                             : std::clamp(store.LowerBound(xBegin + c * width), columnBegin, end);
            AppendColumn(store, columnBegin, columnEnd, out);
            columnBegin = columnEnd;
        }
    }
    if (end < store.Size()) out.push_back(store.At(end));
}

}  // namespace pidterm
