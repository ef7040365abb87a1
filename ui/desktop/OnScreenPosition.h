#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace pidterm {

/// Where a window whose outer frame would cover `window` goes so that it is whole on a screen:
/// the screen that holds the largest part of it (the one nearest its centre when none holds any
/// of it; the first on a tie), with the window moved no further than needed to lie inside that
/// screen's `screens` rectangle. A window larger than the screen keeps its top left corner, and
/// so its title bar, on the screen. With no screens the window stays where it is.
QPoint OnScreenPosition(const QRect& window, const QList<QRect>& screens);

}  // namespace pidterm
