#include "StepTuning.h"

#include <QApplication>

namespace pidterm {

StepTuning::StepTuning(const RunTimeline& timeline, const RunColumns& columns,
                       const TuningWindow::Services& services, TuningWindow::PutGains putGains)
    : m_timeline(timeline),
      m_columns(columns),
      m_services(services),
      m_putGains(std::move(putGains)) {}

StepTuning::~StepTuning() {
    delete m_window.data();
}

void StepTuning::Open(std::optional<double> nearSample, QWidget* parent) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TuningSession session(SamplesOf(m_timeline, m_columns), nearSample,
                          static_cast<bool>(m_putGains));
    QApplication::restoreOverrideCursor();
    delete m_window.data();
    m_window = new TuningWindow(std::move(session), m_services, m_putGains, parent);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

}  // namespace pidterm
