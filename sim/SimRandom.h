#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace pidterm {

/// The simulator's random numbers, the same on every standard library: a 64-bit SplitMix
/// generator, uniform doubles from its top 53 bits and normal deviates by Box and Muller.
/// (std::normal_distribution is left to each library, so a seeded run would differ between them.)
class SimRandom {
public:
    explicit SimRandom(std::uint64_t seed) : m_state(seed) {}

    /// The next 64 random bits.
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    /// Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    /// Normal with mean 0 and standard deviation 1.
    double Normal() {
        if (m_haveSpare) {
            m_haveSpare = false;
            return m_spare;
        }
        const double u = 1.0 - Uniform();  // in (0, 1], so the logarithm is finite
        const double v = Uniform();
        const double radius = std::sqrt(-2.0 * std::log(u));
        m_spare = radius * std::sin(2.0 * std::numbers::pi * v);
        m_haveSpare = true;
        return radius * std::cos(2.0 * std::numbers::pi * v);
    }

private:
    std::uint64_t m_state;
    double m_spare = 0.0;
    bool m_haveSpare = false;
};

}  // namespace pidterm
