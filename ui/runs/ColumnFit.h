#pragma once

#include <vector>

namespace pidterm {

/// How wide a table's window opens and its columns stand so that every column shows: each as
/// wide as its cells, the window widened up to what the screen has room for, and where even that
/// is too narrow, one column (the recordings' long names) giving way down to a least width
/// before the others do; past that the table scrolls. Plain arithmetic on pixels.
struct ColumnFit {
    int windowWidth = 0;
    /// The width of the column that gives way.
    int yieldingWidth = 0;

    /// `columns`: each column's width for its cells; `around`: the window's width besides the
    /// columns (frame, scroll bar, margins); `window`: its width now, never made smaller;
    /// `screen`: the width the screen has for it.
    static ColumnFit Of(const std::vector<int>& columns, int around, int window, int screen,
                        int yielding, int least);
};

}  // namespace pidterm
