#pragma once

#include <cstddef>
#include <vector>

namespace pidterm {

/// A linear oven: the output (in the regulator's counts), delayed by the dead time, heats one lag
/// or two lags in series; the temperature is the ambient plus the last lag's state.
struct OvenModel {
    double gain = 0;       ///< K: degrees per output count, in the end
    double lag = 0;        ///< T (first lag), seconds
    double secondLag = 0;  ///< T2, seconds; 0 for a first-order oven
    double deadTime = 0;   ///< L, seconds
    double ambient = 0;    ///< degrees at output 0, in the end

    bool TwoLags() const { return secondLag > 0; }
};

/// Runs a model in steps of `period` seconds, the output held over each step. Starts at rest
/// under the output `restOutput` (every lag settled, the dead time filled with it).
class OvenSimulator {
public:
    OvenSimulator(const OvenModel& model, double period, double restOutput);

    /// The temperature now.
    double Temperature() const { return m_model.ambient + (m_model.TwoLags() ? m_x2 : m_x1); }

    /// Holds `output` for one period (it reaches the lags after the dead time).
    void Step(double output);

private:
    OvenModel m_model;
    double m_a1;
    double m_a2;
    std::vector<double> m_delay;  // ring of the outputs still in the dead time
    std::size_t m_next = 0;
    double m_x1;
    double m_x2;
};

}  // namespace pidterm
