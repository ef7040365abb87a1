#include "StepTuning.h"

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
                       GainRange gainRange)
    : m_timeline(timeline),
      m_columns(columns),
      m_services(services),
      m_putGains(std::move(putGains)),
      m_gainRange(gainRange) {
    m_poll.setInterval(kPollMilliseconds);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { ShowWhenAnalysed(); });
}

// The analysis under way is waited for: it holds nothing of this object's, but the window it
// fills goes with it.
StepTuning::~StepTuning() {
    if (m_analysis.valid()) m_analysis.wait();
    delete m_window.data();
}

void StepTuning::Open(std::optional<double> nearSample, QWidget* parent) {
    if (m_analysis.valid()) m_analysis.wait();
    m_poll.stop();
    const bool live = static_cast<bool>(m_putGains);
    // The samples are copied here, on the thread that adds to the stores.
    RunSamples samples = SamplesOf(m_timeline, m_columns);
    TuningOptions options;
    options.gainRange = m_gainRange;
    m_analysis =
        std::async(std::launch::async, [samples = std::move(samples), nearSample, live, options] {
            return TuningSession(samples, nearSample, live, options);
        });
    delete m_window.data();
    m_window = new TuningWindow(TuningSession::BeingAnalysed(live), m_services, m_putGains, parent);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_poll.start();
}

void StepTuning::Finish() {
    if (!m_analysis.valid()) return;
    m_analysis.wait();
    ShowWhenAnalysed();
}

void StepTuning::ShowWhenAnalysed() {
    if (!m_analysis.valid() ||
        m_analysis.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    m_poll.stop();
    TuningSession session = m_analysis.get();
    if (m_window) m_window->SetSession(std::move(session));
}

}  // namespace pidterm
