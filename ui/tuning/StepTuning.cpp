#include "StepTuning.h"

#include <chrono>

namespace pidterm {

namespace {

// How often the window looks whether its analysis is made: well under a frame's time.
constexpr int kPollMilliseconds = 10;

}  // namespace

StepTuning::StepTuning(const RunTimeline& timeline, const RunColumns& columns,
                       const TuningWindow::Services& services, TuningWindow::PutGains putGains)
    : m_timeline(timeline),
      m_columns(columns),
      m_services(services),
      m_putGains(std::move(putGains)) {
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
    m_analysis = std::async(std::launch::async, [samples = std::move(samples), nearSample, live] {
        return TuningSession(samples, nearSample, live);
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
