#include "RecordingMarks.h"

#include <algorithm>

#include "GraphChart.h"
#include "RecordingText.h"

namespace pidterm {

namespace {

const QString kLayer = QStringLiteral("recorded");
const QColor kEventColour(70, 110, 170, 160);

// The X between the sample before `position` and the one at it, kept on the samples.
double Between(std::size_t position, std::size_t samples) {
    if (samples == 0) return 0;
    const double x = static_cast<double>(position) - 0.5;
    return std::clamp(x, 0.0, static_cast<double>(samples - 1));
}

QString ShortName(RunEventKind kind) {
    QString name = QString::fromLatin1(RecordingText::EventName(kind));
    return name.replace('_', ' ');
}

// The timeline marks these itself: a START after a STOP as the pause, a SAVE with what it
// changed, an ALARM where it was raised (its clearing and acknowledgement are not lines of their
// own), a tuning session's phase.
bool MarkedByTimeline(RunEventKind kind) {
    return kind == RunEventKind::Start || kind == RunEventKind::Stop ||
           kind == RunEventKind::Save || kind == RunEventKind::Alarm ||
           kind == RunEventKind::Session;
}

// `last`: the X of the last sample, where a label beside the line would leave the plot.
void DrawEvent(GraphChart& chart, const RecordingMarks::EventMark& mark, double last) {
    auto* line = new QCPItemStraightLine(&chart);
    line->setLayer(kLayer);
    line->setPen(QPen(kEventColour, 1));
    line->point1->setCoords(mark.x, 0);
    line->point2->setCoords(mark.x, 1);
    auto* text = new QCPItemText(&chart);
    text->setLayer(kLayer);
    text->setText(mark.label);
    text->setColor(kEventColour.darker(130));
    QFont font = chart.font();  // a little smaller, so that it stays a short label
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 0.8);
    } else {
        font.setPixelSize(std::max(8, font.pixelSize() * 4 / 5));
    }
    text->setFont(font);
    const bool atEnd = last > 0 && mark.x >= last;
    text->setPositionAlignment((atEnd ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
    text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    text->position->setCoords(mark.x, 1);
    text->setPadding(atEnd ? QMargins(0, 0, 3, 2) : QMargins(3, 0, 0, 2));
}

}  // namespace

std::vector<RecordingMarks::EventMark> RecordingMarks::EventMarks(const Recording& recording) {
    std::vector<EventMark> marks;
    for (const TimedRunEvent& event : recording.Events()) {
        if (MarkedByTimeline(event.event.kind)) continue;
        const double x = Between(event.position, recording.Size());
        const QString name = ShortName(event.event.kind);
        if (!marks.empty() && marks.back().x == x) {
            marks.back().label += ", " + name;
        } else {
            marks.push_back({x, name});
        }
    }
    return marks;
}

void RecordingMarks::Draw(const Recording& recording, GraphChart& chart) {
    if (chart.layer(kLayer) == nullptr)
        chart.addLayer(kLayer, chart.layer(QStringLiteral("main")), QCustomPlot::limBelow);
    const double last = recording.Size() > 0 ? static_cast<double>(recording.Size() - 1) : 0;
    for (const EventMark& mark : EventMarks(recording))
        DrawEvent(chart, mark, last);
}

}  // namespace pidterm
