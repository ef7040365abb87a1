// The runs' window opens as wide as its columns need where the screen has room; on a narrower
// screen the recordings' names give way down to their least width, and only then does the table
// scroll.

#include <gtest/gtest.h>

#include "ColumnFit.h"

namespace pidterm::test {
namespace {

TEST(ColumnFit, TheWindowWidensToItsColumnsThenTheNamesGiveWay) {
    // Columns of 100 + 300 + 100 pixels with 40 around them: 540 wanted, the names second.
    const std::vector<int> columns = {100, 300, 100};
    struct Row {
        int window, screen;
        int windowWidth, namesWidth;
    };
    const Row rows[] = {
        {400, 1000, 540, 300},  // room enough: widened, nothing narrowed
        {400, 540, 540, 300},   // just room
        {400, 539, 539, 299},   // a pixel short: the names give it
        {400, 400, 400, 160},   // the names as narrow as they go: 140 short, the table scrolls
        {600, 1000, 600, 300},  // a window already wider stays as it is
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        const ColumnFit fit = ColumnFit::Of(columns, 40, row.window, row.screen, 1, 160);
        EXPECT_EQ(fit.windowWidth, row.windowWidth);
        EXPECT_EQ(fit.yieldingWidth, row.namesWidth);
    }
}

TEST(ColumnFit, ANameNarrowerThanTheLeastIsLeftAsItIs) {
    EXPECT_EQ(ColumnFit::Of({100, 120, 900}, 40, 400, 600, 1, 160).yieldingWidth, 120);
}

}  // namespace
}  // namespace pidterm::test
