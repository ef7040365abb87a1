/*
 * Draws onto a chart what a recording holds beside its samples: a band with a dashed line for each
 * stretch of set point, and a labelled line for each place with events. Draw makes sure of the
 * layer, walks the references while gathering their lowest and highest edges, draws the merged
 * marks and hands the gathered span to the chart. Bands and events both get their X from Between,
 * so a band edge and an event at the same position line up.
 */
#include "RecordingMarks.h"

#include <algorithm>
#include <optional>

#include "GraphChart.h"
#include "RecordingText.h"
#include "SetPointReference.h"

namespace pidterm {

namespace {

const QString kLayer = QStringLiteral("recorded");
// As the live graph draws its set point.
const QColor kBandColour(128, 128, 128, 48);
const QColor kLineColour(110, 110, 110);
const QColor kEventColour(70, 110, 170, 160);

// The X between the sample before `position` and the one at it, kept on the samples.
double Between(std::size_t position, std::size_t samples) {
    // Without this, samples - 1 would wrap around to a huge unsigned value.
    if (samples == 0) return 0;
    // With 10 samples, position 4 gives 3.5, position 0 gives -0.5, held to 0, and position 10
    // gives 9.5, held to 9.
    const double x = static_cast<double>(position) - 0.5;
    return std::clamp(x, 0.0, static_cast<double>(samples - 1));
}

QString ShortName(RunEventKind kind) {
    QString name = QString::fromLatin1(RecordingText::EventName(kind));
    return name.replace('_', ' ');
}

void DrawBand(GraphChart& chart, double from, double to, const SetPointReference& reference) {
    auto* band = new QCPItemRect(&chart);
    band->setLayer(kLayer);
    band->setPen(Qt::NoPen);
    band->setBrush(kBandColour);
    band->topLeft->setCoords(from, reference.Upper());
    band->bottomRight->setCoords(to, reference.Lower());
    auto* line = new QCPItemLine(&chart);
    line->setLayer(kLayer);
    line->setPen(QPen(kLineColour, 1, Qt::DashLine));
    line->start->setCoords(from, reference.setPoint);
    line->end->setCoords(to, reference.setPoint);
}

// `last`: the X of the last sample, where a label beside the line would leave the plot.
void DrawEvent(GraphChart& chart, const RecordingMarks::EventMark& mark, double last) {
    auto* line = new QCPItemStraightLine(&chart);
    line->setLayer(kLayer);
    line->setPen(QPen(kEventColour, 1));
    // Equal X values make the endless line vertical; the Y values 0 and 1 only give it a
    // direction.
    line->point1->setCoords(mark.x, 0);
    line->point2->setCoords(mark.x, 1);
    auto* text = new QCPItemText(&chart);
    text->setLayer(kLayer);
    text->setText(mark.label);
    text->setColor(kEventColour.darker(130));
    QFont font = chart.font();  // a little smaller, so that it stays a short label
    // A font set in pixels reports a point size of -1 and is scaled by its pixel size instead: 15
    // becomes 12, while 9 would become 7 and is held at 8.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 0.8);
    } else {
        font.setPixelSize(std::max(8, font.pixelSize() * 4 / 5));
    }
    text->setFont(font);
    // With one sample or none, `last` is 0 and the label stays to the right of its line.
    const bool atEnd = last > 0 && mark.x >= last;
    text->setPositionAlignment((atEnd ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    // Y is a fraction of the axis rectangle with 0 at its top, so the label stays there when the Y
    // range changes.
    text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    text->position->setCoords(mark.x, 0);
    text->setPadding(atEnd ? QMargins(0, 2, 3, 0) : QMargins(3, 2, 0, 0));
}

}  // namespace

std::vector<RecordingMarks::EventMark> RecordingMarks::EventMarks(const Recording& recording) {
    std::vector<EventMark> marks;
    for (const TimedRunEvent& event : recording.Events()) {
        const double x = Between(event.position, recording.Size());
        const QString name = ShortName(event.event.kind);
        // Comparing with the last mark alone is enough while events come in order of position.
        // Clamping can join neighbours too: in a run of one sample, positions 0 and 1 both give 0
        // and share a mark.
        if (!marks.empty() && marks.back().x == x) {
            marks.back().label += ", " + name;
        } else {
            marks.push_back({x, name});
        }
    }
    return marks;
}

void RecordingMarks::Draw(const Recording& recording, GraphChart& chart) {
    // A second Draw on the same chart finds the layer already there and uses it again.
    if (chart.layer(kLayer) == nullptr)
        chart.addLayer(kLayer, chart.layer(QStringLiteral("main")), QCustomPlot::limBelow);
    const std::vector<Recording::Reference>& references = recording.References();
    std::optional<SeriesStore::Extremes> span;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const auto reference =
            SetPointReference::Parse(references[i].setPoint, references[i].range);
        // A reference that does not parse leaves a gap, since the one before it still ends where
        // this one begins.
        if (!reference) continue;
        // A reference holds until the next one's position, the last until the end of the run. With
        // 10 samples and references at 0 and 4, the bands run from 0 to 3.5 and from 3.5 to 9.
        const std::size_t end =
            i + 1 < references.size() ? references[i + 1].position : recording.Size();
        DrawBand(chart, Between(references[i].position, recording.Size()),
                 Between(end, recording.Size()), *reference);
        // Seeded from the first usable reference, because starting at zero would pull 0 into the
        // span.
        if (!span) span = SeriesStore::Extremes{reference->Lower(), reference->Upper()};
        span->min = std::min(span->min, reference->Lower());
        span->max = std::max(span->max, reference->Upper());
    }
    const double last = recording.Size() > 0 ? static_cast<double>(recording.Size() - 1) : 0;
    for (const EventMark& mark : EventMarks(recording))
        DrawEvent(chart, mark, last);
    // Captured by value, as the local is gone by the time the chart asks; it is empty when no
    // reference could be used.
    chart.SetReferenceSpanSource([span] { return span; });
}

}  // namespace pidterm
