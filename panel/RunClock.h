#pragma once

#include <limits>

namespace pidterm {

/// The clock a run's timeline reads the time of each sample and event from.
class RunClock {
public:
    virtual ~RunClock() = default;

    /// Seconds from a fixed origin on a clock that never goes back, whatever is done to the wall
    /// clock.
    virtual double Seconds() = 0;
};

/// The machine's steady clock, counted from the moment this object was made.
class SteadyRunClock final : public RunClock {
public:
    SteadyRunClock();
    double Seconds() override;

private:
    long long m_originNanoseconds;
};

/// The recorded time of what a recorded run plays next. It never goes back, as a run clock must
/// not: an event's seconds come from the wall clock and a sample's from the steady one, and the two
/// may disagree by a little.
class RecordedRunClock final : public RunClock {
public:
    /// Moves on to `seconds`; a time before the present one leaves it where it is.
    void MoveTo(double seconds) {
        if (seconds > m_seconds) m_seconds = seconds;
    }
    double Seconds() override { return m_seconds; }

private:
    double m_seconds = -std::numeric_limits<double>::infinity();
};

}  // namespace pidterm
