#include <chrono>

#include "RunClock.h"

namespace pidterm {

namespace {

long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SteadyRunClock::SteadyRunClock() : m_originNanoseconds(Now()) {}

// From the origin, so that a double keeps nanoseconds for months of running.
double SteadyRunClock::Seconds() {
    return static_cast<double>(Now() - m_originNanoseconds) * 1e-9;
}

}  // namespace pidterm
