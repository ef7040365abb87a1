#include "OnScreenPosition.h"

#include <algorithm>
#include <cstdint>

namespace pidterm {

namespace {

std::int64_t Area(const QRect& rect) {
    return rect.isEmpty() ? 0 : std::int64_t{rect.width()} * rect.height();
}

// Squared distance from `point` to the nearest point of `rect`.
std::int64_t DistanceSquared(const QRect& rect, QPoint point) {
    const std::int64_t dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
    const std::int64_t dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
    return dx * dx + dy * dy;
}

const QRect& HoldingScreen(const QRect& window, const QList<QRect>& screens) {
    const QRect* best = &screens.front();
    std::int64_t bestArea = Area(window & *best);
    for (const QRect& screen : screens) {
        const std::int64_t area = Area(window & screen);
        if (area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (bestArea > 0) return *best;
    for (const QRect& screen : screens) {
        if (DistanceSquared(screen, window.center()) < DistanceSquared(*best, window.center()))
            best = &screen;
    }
    return *best;
}

// The start of a span of `length` moved the least to lie within [low, low + room), or at low when
// it cannot.
int Fit(int start, int length, int low, int room) {
    return std::max(std::min(start, low + room - length), low);
}

}  // namespace

QPoint OnScreenPosition(const QRect& window, const QList<QRect>& screens) {
    if (screens.isEmpty()) return window.topLeft();
    const QRect& screen = HoldingScreen(window, screens);
    return {Fit(window.x(), window.width(), screen.x(), screen.width()),
            Fit(window.y(), window.height(), screen.y(), screen.height())};
}

}  // namespace pidterm
