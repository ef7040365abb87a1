#include "OvenModel.h"

#include <cmath>

namespace pidterm {

OvenSimulator::OvenSimulator(const OvenModel& model, double period, double restOutput)
    : m_model(model),
      m_a1(std::exp(-period / model.lag)),
      m_a2(model.TwoLags() ? std::exp(-period / model.secondLag) : 0),
      m_delay(static_cast<std::size_t>(std::lround(model.deadTime / period)), restOutput),
      m_x1(model.gain * restOutput),
      m_x2(model.gain * restOutput) {}

void OvenSimulator::Step(double output) {
    double heating = output;
    if (!m_delay.empty()) {
        heating = m_delay[m_next];
        m_delay[m_next] = output;
        m_next = (m_next + 1) % m_delay.size();
    }
    // Exact for an input held over the period (the second lag sees the first's mean-free step).
    m_x1 = m_a1 * m_x1 + (1 - m_a1) * m_model.gain * heating;
    if (m_model.TwoLags()) m_x2 = m_a2 * m_x2 + (1 - m_a2) * m_x1;
}

}  // namespace pidterm
