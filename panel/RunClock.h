#pragma once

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

}  // namespace pidterm
