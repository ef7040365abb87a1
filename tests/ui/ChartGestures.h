#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include "GraphChart.h"

namespace pidterm::test {

/// What the operator does to scroll: presses the right button in the middle of the plot, moves
/// the pointer by `by` with the button held, and lets go there.
inline void RightDrag(GraphChart& chart, QPoint by) {
    const QPoint from = chart.axisRect()->center();
    QTest::mousePress(&chart, Qt::RightButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, from + by, chart.mapToGlobal(from + by), Qt::NoButton,
                     Qt::RightButton, {});
    QCoreApplication::sendEvent(&chart, &move);
    QTest::mouseRelease(&chart, Qt::RightButton, {}, from + by);
}

}  // namespace pidterm::test
