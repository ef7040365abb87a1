#pragma once

#include <qcustomplot.h>
#include <QFont>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "MarkerLabelLayout.h"
#include "RunTimeline.h"
#include "TextBoxCache.h"

namespace pidterm {

class GraphChart;

/// The markers of a run on a chart: a thin vertical line half way between the two samples where
/// something happened (a pause, a save), and one where a run compared with starts, each with its
/// short label in a strip along the top of the plot. Labels never overlap: each takes the first of
/// a few rows with room, and one cut short ends in an ellipsis; a label with no room at all leaves
/// only its line. Drawn above the series so that a label stays readable over the curve.
///
/// Only the markers over the visible X range are drawn: O(log markers + markers shown x rows)
/// per redraw, whatever the number of points.
class TimelineMarks final : public QCPAbstractItem {
    Q_OBJECT

public:
    static const QColor kPauseColour;
    static const QColor kSaveColour;
    static const QColor kReferenceColour;
    static const QColor kAlarmColour;
    /// Rows of labels at the top of the plot.
    static constexpr int kRows = 3;

    /// A label as drawn: its text (elided or whole) and where, in the chart's pixels.
    struct DrawnLabel {
        QString text;
        QRectF box;
    };

    /// Adds the markers of `timeline` to `chart`, which owns them; `timeline` must outlive them.
    TimelineMarks(GraphChart& chart, const RunTimeline& timeline);

    /// Marks the start of a run compared with, at X = 0 where its first point is drawn, with
    /// `label`; an empty label takes the marker away.
    void SetReferenceStart(const QString& label);

    /// The labels of the last redraw, in the order of their markers.
    const std::vector<DrawnLabel>& DrawnLabels() const { return m_drawn; }

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    void DrawLabels(QCPPainter* painter, std::span<const TimelineMarker> markers,
                    const std::vector<double>& xs);

    double WidthOf(const std::string& label);
    std::span<const TimelineMarker> Shown(const QCPRange& visible);
    static double XOf(const TimelineMarker& marker);

    const RunTimeline& m_timeline;
    QFont m_font;
    double m_rowHeight;
    double m_shortestLabel;  // "M…" in its box
    TextBoxCache m_boxes;
    QHash<std::string, double> m_widths;
    std::optional<TimelineMarker> m_reference;
    std::vector<TimelineMarker> m_withReference;
    std::vector<MarkerLabel> m_labels;
    std::vector<DrawnLabel> m_drawn;
};

}  // namespace pidterm
