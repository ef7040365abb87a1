#pragma once

#include "RunClock.h"

namespace pidterm::test {

/// A run clock at `now`, which moves on by `step` seconds after each reading: with the sampling
/// period as the step, samples taken one after the other lie 200 ms apart as Timer1's would.
class FakeRunClock final : public RunClock {
public:
    explicit FakeRunClock(double step = 0) : step(step) {}

    double now = 1000;
    double step;

    double Seconds() override {
        const double read = now;
        now += step;
        return read;
    }
};

}  // namespace pidterm::test
