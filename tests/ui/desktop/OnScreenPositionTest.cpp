// Where a window goes when the place it was given runs off the screens: a pure function of the
// window's frame and the screens' work areas.

#include <gtest/gtest.h>

#include "OnScreenPosition.h"

namespace pidterm {
namespace {

const QRect kFullHd{0, 0, 1920, 1200};
// 1920 x 1200 at a scale factor of 2: the panel's 725 x 536 at (310, 150) runs off it.
const QRect kScaledTwice{0, 0, 960, 600};
const QRect kRightOfFullHd{1920, 0, 1280, 1024};

struct PlacementRow {
    const char* what;
    QRect window;
    QList<QRect> screens;
    QPoint placed;
};

const PlacementRow kPlacements[] = {
    {"whole on the screen: stays", {310, 150, 725, 536}, {kFullHd}, {310, 150}},
    {"touching the right and bottom edges: stays", {1195, 664, 725, 536}, {kFullHd}, {1195, 664}},
    {"one pixel over the right edge: one pixel left",
     {1196, 150, 725, 536},
     {kFullHd},
     {1195, 150}},
    {"the panel on a twice scaled screen: up and left to its corner",
     {310, 150, 725, 536},
     {kScaledTwice},
     {235, 64}},
    {"above and left of the screen: down and right", {-40, -10, 725, 536}, {kFullHd}, {0, 0}},
    {"larger than the screen: its top left corner on it",
     {100, 50, 1000, 700},
     {kScaledTwice},
     {0, 0}},
    {"a work area below a top panel: below it",
     {310, 10, 725, 536},
     {QRect(0, 32, 1920, 1168)},
     {310, 32}},
    {"mostly on the second screen: whole on the second",
     {3000, 700, 867, 598},
     {kFullHd, kRightOfFullHd},
     {2333, 426}},
    {"mostly on the first screen: whole on the first",
     {1400, 100, 867, 598},
     {kFullHd, kRightOfFullHd},
     {1053, 100}},
    {"across both, each holding half: the first",
     {1920 - 400, 100, 800, 500},
     {kFullHd, kRightOfFullHd},
     {1120, 100}},
    {"on no screen: onto the nearest",
     {3500, 1500, 867, 598},
     {kFullHd, kRightOfFullHd},
     {2333, 426}},
    {"no screens known: stays", {310, 150, 725, 536}, {}, {310, 150}},
};

TEST(OnScreenPosition, MovesAWindowJustEnoughToLieWholeOnTheScreenHoldingMostOfIt) {
    for (const PlacementRow& row : kPlacements) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(OnScreenPosition(row.window, row.screens), row.placed);
    }
}

}  // namespace
}  // namespace pidterm
