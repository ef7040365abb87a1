#pragma once

// Recordings with set point changes, written as the recorder writes them: a connection, a
// warm-up at the first set point, then for each change a STOP, the SAVE with its new set point
// and gains, a START and the oven's answer, sampled every 200 ms and read in sixteenths.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "RecordingRow.h"
#include "RecordingText.h"

namespace pidterm::test {

struct PlannedStep {
    double to = 80;
    std::string pg = "50", ig = "2", dg = "20";
    double seconds = 150;
    /// The answer's time constant and its swing (0: none, it creeps up without overshoot).
    double lag = 15;
    double swing = 0;
    /// Saved in a pause of sampling (STOP, SAVE, START), or between two samples as they run.
    bool paused = true;
};

class StepRecording {
public:
    static constexpr std::int64_t kStart = 1797167109000;  // 2026-12-13T14:05:09.000+01:00

    /// `steadyRate`: how fast the clock of the `seconds` column runs against the wall clock the
    /// rows' times and the events are stamped by (the two drift apart over a long run).
    explicit StepRecording(double setPoint = 60, std::string port = "/dev/ttyUSB0",
                           double steadyRate = 1)
        : m_setPoint(setPoint), m_value(setPoint), m_steadyRate(steadyRate) {
        m_text = RecordingRow::kHeader;
        Event(RunEvent::Connected(std::move(port), Read("50", "2", "20")));
        Event(RunEvent::Plain(RunEventKind::Start));
        for (int i = 0; i < 100; ++i)
            Sample(m_value);
    }

    /// Each sample up to `millis` late, by a pattern the same on every run, as a timer's ticks.
    void Jitter(int millis) { m_jitter = millis; }

    void Step(const PlannedStep& step) {
        if (step.paused) Event(RunEvent::Plain(RunEventKind::Stop));
        if (step.paused) m_millis += 2500;
        const double from = m_value;
        m_setPoint = step.to;
        // The recorder stamps a SAVE when the regulator took its set point.
        Event(RunEvent::Save(
            {Number(step.to), "10", step.pg, step.ig, step.dg, "1000", "600", "100", "1000"},
            Read(step.pg, step.ig, step.dg)));
        if (step.paused) m_millis += 500;
        if (step.paused) Event(RunEvent::Plain(RunEventKind::Start));
        constexpr double kPi = 3.14159265358979323846;
        for (double t = 0.2; t <= step.seconds + 1e-9; t += 0.2) {
            const double decay = std::exp(-t / step.lag);
            const double shape =
                step.swing > 0 ? std::cos(2 * kPi * t / (step.lag * step.swing)) : 1.0;
            // A little wobble, as a sensor's noise, the same on every run.
            const double wobble = 0.05 * std::sin(t * 7.3);
            Sample(step.to + (from - step.to) * decay * shape + wobble);
        }
    }

    /// The recording as it stands, ended in order unless `ended` is false.
    std::string Text(bool ended = true) const {
        std::string text = m_text;
        if (ended) RecordingRow::AppendEvent(text, Now(), "END");
        return text;
    }

private:
    ParamsRead Read(const std::string& pg, const std::string& ig, const std::string& dg) const {
        return {Number(m_setPoint), pg, ig, dg, "1000", "600", "100", "10", "1000", "4"};
    }

    static std::string Number(double value) { return std::to_string(std::lround(value)); }

    RunTime Now() const { return {kStart + m_millis, 60}; }

    void Event(const RunEvent& event) {
        RecordingRow::AppendEvent(m_text, Now(), RecordingText::FormatEvent(event));
    }

    void Sample(double value) {
        m_millis += 200 + (m_jitter == 0 ? 0 : m_sample * 7 % (m_jitter + 1));
        m_value = std::round(value * 16) / 16;
        const auto steady = std::llround(static_cast<double>(m_millis) * m_steadyRate);
        RecordingRow::AppendSample(m_text, Now(), steady, {m_sample++, m_value, 1, 2, 3},
                                   Number(m_setPoint), "10");
    }

    double m_setPoint;
    double m_value;
    double m_steadyRate;
    int m_jitter = 0;
    std::string m_text;
    std::int64_t m_millis = 0;
    std::int64_t m_sample = 0;
};

}  // namespace pidterm::test
