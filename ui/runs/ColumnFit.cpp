/*
 * Works out pixel widths for a table's window and its one yielding column, from plain numbers
 * without touching a widget.
 */
#include "ColumnFit.h"

#include <algorithm>
#include <numeric>

namespace pidterm {

ColumnFit ColumnFit::Of(const std::vector<int>& columns, int around, int window, int screen,
                        int yielding, int least) {
    ColumnFit fit;
    const int needed = std::accumulate(columns.begin(), columns.end(), 0) + around;
    fit.windowWidth = std::max(window, std::min(needed, screen));
    const int own = yielding >= 0 && yielding < static_cast<int>(columns.size())
                        ? columns[static_cast<std::size_t>(yielding)]
                        : 0;
    const int over = needed - fit.windowWidth;
    // Needed 950 in a window of 800 gives over 150: a column of 300 with least 160 gets max(160,
    // 150) = 160.
    fit.yieldingWidth = over > 0 ? std::max(std::min(own, least), own - over) : own;
    return fit;
}

}  // namespace pidterm
