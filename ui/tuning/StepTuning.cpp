#include "StepTuning.h"

#include <algorithm>
#include <chrono>

namespace pidterm {

namespace {

// How often the window looks whether its analysis is made: well under a frame's time.
constexpr int kPollMilliseconds = 10;

}  // namespace

const QString StepTuning::kGainLeastKey = QStringLiteral("tuning/gainFieldLeast");
const QString StepTuning::kGainMostKey = QStringLiteral("tuning/gainFieldMost");

GainRange StepTuning::GainRangeFrom(const SettingsStore& settings) {
    GainRange range;
    const double least = settings.Number(kGainLeastKey).value_or(range.least);
    const double most = settings.Number(kGainMostKey).value_or(range.most);
    // A field holds five characters: 99999 at most. False for NaN.
    if (least >= 0 && least < most && most <= 99999) range = {least, most};
    return range;
}

StepTuning::StepTuning(const RunTimeline& timeline, const RunColumns& columns,
                       const TuningWindow::Services& services, TuningWindow::PutGains putGains,
                       GainRange gainRange, Analyser analyser)
    : m_timeline(timeline),
      m_columns(columns),
      m_services(services),
      m_putGains(std::move(putGains)),
      m_gainRange(gainRange),
      m_analyser(std::move(analyser)) {
    if (!m_analyser)
        m_analyser = [](const RunSamples& run, std::optional<double> nearSample, bool live,
                        const TuningOptions& options) {
            return TuningSession(run, nearSample, live, options);
        };
    m_poll.setInterval(kPollMilliseconds);
    QObject::connect(&m_poll, &QTimer::timeout,
                     [this] { ShowWhenAnalysed(std::chrono::milliseconds(0)); });
}

// The analysis under way holds nothing of this object's (a copy of the run): it is left to
// finish on its own, not waited for.
StepTuning::~StepTuning() {
    delete m_window.data();
}

void StepTuning::Open(std::optional<double> nearSample, QWidget* parent) {
    m_poll.stop();
    const bool live = static_cast<bool>(m_putGains);
    // Only the snapshot is taken here, on the thread that adds to the timeline and the stores
    // (microseconds: the points are shared, not copied); the copy of the change's samples is
    // made with the analysis, on its thread.
    TuningOptions options;
    options.gainRange = m_gainRange;
    m_analysis.Start([analyser = m_analyser, run = SnapshotOf(m_timeline, m_columns), nearSample,
                      live, options] {
        const SampleWindow window = StepWindow(run, nearSample);
        const RunSamples samples = SamplesOf(run, window);
        std::optional<double> near = nearSample;
        if (near) near = std::max(0.0, *near - static_cast<double>(window.first));
        return analyser(samples, near, live, options);
    });
    delete m_window.data();
    m_window = new TuningWindow(TuningSession::BeingAnalysed(live), m_services, m_putGains, parent);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_poll.start();
}

bool StepTuning::Finish(std::chrono::milliseconds limit) {
    ShowWhenAnalysed(limit);
    return !m_analysis.Busy();
}

void StepTuning::ShowWhenAnalysed(std::chrono::milliseconds limit) {
    std::optional<TuningSession> session = m_analysis.Take(limit);
    if (!session) return;
    m_poll.stop();
    if (m_window) m_window->SetSession(std::move(*session));
}

}  // namespace pidterm
