#include "TriedAlarms.h"

#include <algorithm>

#include "GraphChart.h"
#include "ThreadedWork.h"
#include "TimelineMarks.h"

namespace pidterm {

namespace {

const char kCaption[] = "Alarms";
// Above the series, as the live run's markers are.
const QString kLayer = QStringLiteral("triedAlarms");
// A run that crossed a limit all day long: the message lists the first, and says how many.
constexpr std::size_t kListed = 20;
// The height of the row the recorded events' names take at the bottom of the plot.
constexpr int kEventRowPixels = 16;

std::string Listed(const std::vector<RecordedAlarm>& found, const Recording& run,
                   const AlarmSettings& tried) {
    const auto raised = std::count_if(found.begin(), found.end(), [](const RecordedAlarm& a) {
        return a.change.change == AlarmChangeKind::Raised;
    });
    if (raised == 0) return "On this run these alarms would have raised nothing.";
    std::string text = "On this run these alarms would have raised " + std::to_string(raised) +
                       (raised == 1 ? " alarm:" : " alarms:");
    for (std::size_t i = 0; i < found.size() && i < kListed; ++i)
        text += "\n" + RecordedAlarmLine(found[i], run.Start(), tried);
    if (found.size() > kListed)
        text += "\n... and " + std::to_string(found.size() - kListed) + " more.";
    return text;
}

}  // namespace

TriedAlarms::TriedAlarms(std::shared_ptr<const Recording> recording,
                         std::shared_ptr<const RecordingReplay> replay,
                         std::vector<GraphChart*> charts, const Services& services,
                         MessageService& messages, QString name)
    : m_recording(std::move(recording)),
      m_replay(std::move(replay)),
      m_charts(std::move(charts)),
      m_services(services),
      m_messages(messages),
      m_name(std::move(name)) {}

TriedAlarms::~TriedAlarms() = default;

void TriedAlarms::Try(QWidget* parent) {
    if (!m_services.ask) return;
    const AlarmSettings start =
        m_tried ? *m_tried : (m_services.remembered ? m_services.remembered() : AlarmSettings());
    const std::optional<AlarmSettings> tried = m_services.ask(start, parent);
    if (!tried) return;
    m_tried = tried;
    // Shared with the thread, which may be left to end on its own after a cancel.
    auto found = std::make_shared<std::vector<RecordedAlarm>>();
    const bool judged = ThreadedWork::Run(
        [found, run = m_recording, replay = m_replay, settings = *tried](
            std::stop_token stop, const ThreadedWork::Progress&) {
            *found = RecordingAlarms(*run, replay->Timeline().Times(), settings,
                                     replay->Timeline().Settings(), stop);
        },
        QString::fromLatin1(kCaption), QStringLiteral("Judging %1…").arg(m_name), parent);
    if (!judged) return;
    Show(*found, *tried);
}

void TriedAlarms::Show(const std::vector<RecordedAlarm>& found, const AlarmSettings& tried) {
    m_found = found;
    Draw();
    m_messages.ShowMessage(Listed(m_found, *m_recording, tried), kCaption);
}

std::vector<double> TriedAlarms::MarkedX() const {
    std::vector<double> xs;
    for (const Mark& mark : m_marks)
        if (mark.chart == m_charts.front()) xs.push_back(mark.line->point1->coords().x());
    return xs;
}

// Half way between the sample that raised the alarm and the next, where the live run's marker
// stands (its ALARM came after that sample).
void TriedAlarms::Draw() {
    RemoveMarks();
    for (GraphChart* chart : m_charts) {
        if (chart->layer(kLayer) == nullptr)
            chart->addLayer(kLayer, chart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
        for (const RecordedAlarm& alarm : m_found) {
            if (alarm.change.change != AlarmChangeKind::Raised) continue;
            const double x = static_cast<double>(alarm.position) + 0.5;
            auto* line = new QCPItemStraightLine(chart);
            line->setLayer(kLayer);
            line->setPen(QPen(TimelineMarks::kAlarmColour, 1));
            line->point1->setCoords(x, 0);
            line->point2->setCoords(x, 1);
            auto* label = new QCPItemText(chart);
            label->setLayer(kLayer);
            label->setText(QString::fromStdString(RecordedAlarmLabel(alarm)));
            label->setColor(TimelineMarks::kAlarmColour);
            // Along the bottom, clear of the run's own marker labels and step reports at the
            // top, a row above the recorded events' names.
            label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
            label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            label->position->setCoords(x, 1);
            label->setPadding(QMargins(3, 0, 0, kEventRowPixels));
            m_marks.push_back({chart, line, label});
        }
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TriedAlarms::RemoveMarks() {
    for (const Mark& mark : m_marks) {
        mark.chart->removeItem(mark.line);
        mark.chart->removeItem(mark.label);
    }
    m_marks.clear();
}

}  // namespace pidterm
