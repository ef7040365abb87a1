#pragma once

// A regulated oven simulated here, apart from the assistant's own code, as the truth its
// estimates are held against: the regulator works every 0.1 s by a law with known scales, the
// oven is one or two exact lags behind a dead time, the sensor adds noise and reads in
// sixteenths, and every second regulator step is sampled as the terminal samples it.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "RunSamples.h"

namespace pidterm::test {

struct TrueOven {
    double gain = 0.12;  // degrees per output count
    double lag = 60;
    double secondLag = 0;
    double deadTime = 6;
    double ambient = 22;
    double noise = 0.1;
    unsigned seed = 1;
};

struct TrueLaw {
    double p = 1;
    double i = 1;
    double d = 1;
};

struct RunPlan {
    TrueOven oven;
    TrueLaw law;
    RegulatorSettings settings = Settings(50, 2, 0);
    double from = 60;
    double to = 80;
    double before = 60;  // seconds sampled at the old set point
    double after = 600;  // seconds sampled after the change
    double control = 0.1;
    int controlsPerSample = 2;

    static RegulatorSettings Settings(double pg, double ig, double dg) {
        RegulatorSettings s;
        s.propGain = pg;
        s.intlGain = ig;
        s.deriGain = dg;
        s.propLimit = 1000;
        s.intlLimit = 1000;
        s.deriLimit = 200;
        s.range = 10;
        s.fullOutput = 1000;
        s.propGainText = std::to_string(static_cast<int>(pg));
        s.intlGainText = std::to_string(static_cast<int>(ig));
        s.deriGainText = std::to_string(static_cast<int>(dg));
        return s;
    }
};

class OvenUnderRegulator {
public:
    explicit OvenUnderRegulator(const RunPlan& plan)
        : m_plan(plan), m_random(plan.oven.seed), m_noise(0, std::max(plan.oven.noise, 1e-9)) {
        const TrueOven& o = plan.oven;
        const double rest = (plan.from - o.ambient) / o.gain;
        m_x1 = m_x2 = plan.from - o.ambient;
        m_integral = rest;
        m_previousError = 0;
        m_heating.assign(static_cast<std::size_t>(std::lround(o.deadTime / plan.control)), rest);
    }

    RunSamples Run() {
        RunSamples run;
        run.settings.push_back(m_plan.settings);
        const int beforeSteps = static_cast<int>(m_plan.before / m_plan.control);
        const int steps = beforeSteps + static_cast<int>(m_plan.after / m_plan.control);
        for (int k = 0; k < steps; ++k) {
            const double setPoint = k < beforeSteps ? m_plan.from : m_plan.to;
            Control(setPoint);
            if (k % m_plan.controlsPerSample == 0) {
                run.seconds.push_back(k * m_plan.control);
                run.temperature.push_back(m_measured);
                run.proportional.push_back(std::round(m_p));
                run.integral.push_back(std::round(m_i));
                run.differential.push_back(std::round(m_d));
                run.setPoint.push_back(setPoint);
                run.settingsIndex.push_back(0);
            }
            Heat(m_output);
        }
        return run;
    }

private:
    void Control(double setPoint) {
        const RegulatorSettings& s = m_plan.settings;
        const double t = m_plan.oven.ambient + (m_plan.oven.secondLag > 0 ? m_x2 : m_x1);
        const double noise = m_plan.oven.noise > 0 ? m_noise(m_random) : 0;
        m_measured = std::round((t + noise) * 16) / 16;
        const double e = setPoint - m_measured;
        m_p = std::clamp(m_plan.law.p * s.propGain * e, -s.propLimit, s.propLimit);
        m_d = std::clamp(m_plan.law.d * s.deriGain * (e - m_previousError) / m_plan.control,
                         -s.deriLimit, s.deriLimit);
        m_previousError = e;
        if (std::abs(e) > s.range) {
            m_integral = 0;
            m_i = 0;
            m_output = e > 0 ? s.fullOutput : 0;
            return;
        }
        m_integral = std::clamp(m_integral + m_plan.law.i * s.intlGain * e * m_plan.control,
                                -s.intlLimit, s.intlLimit);
        m_i = m_integral;
        m_output = std::clamp(m_p + m_i + m_d, 0.0, s.fullOutput);
    }

    // Exact for the held heating over a control period (the second lag in fine steps).
    void Heat(double output) {
        double heating = output;
        if (!m_heating.empty()) {
            heating = m_heating[m_next];
            m_heating[m_next] = output;
            m_next = (m_next + 1) % m_heating.size();
        }
        const TrueOven& o = m_plan.oven;
        constexpr int kFine = 20;
        const double dt = m_plan.control / kFine;
        for (int j = 0; j < kFine; ++j) {
            const double x1 = o.gain * heating + (m_x1 - o.gain * heating) * std::exp(-dt / o.lag);
            if (o.secondLag > 0)
                m_x2 += (1 - std::exp(-dt / o.secondLag)) * ((m_x1 + x1) / 2 - m_x2);
            m_x1 = x1;
        }
    }

    RunPlan m_plan;
    std::mt19937 m_random;
    std::normal_distribution<double> m_noise;
    std::vector<double> m_heating;  // a ring: the outputs still in the dead time
    std::size_t m_next = 0;
    double m_x1 = 0, m_x2 = 0;
    double m_integral = 0, m_previousError = 0;
    double m_measured = 0, m_p = 0, m_i = 0, m_d = 0, m_output = 0;
};

inline RunSamples SimulateRun(const RunPlan& plan) {
    return OvenUnderRegulator(plan).Run();
}

}  // namespace pidterm::test
