#pragma once

namespace pidterm {

/// What a soak sees of the memory at one moment.
struct SoakMemory {
    long long heap = 0;  ///< every byte allocated: malloc's in use and blocks mapped apart from it
    long long stores = 0;  ///< what the chart stores hold: their chunks' capacity and summary
    long long times = 0;   ///< what the run's sample times hold: their runs' capacity
};

/// Whether the heap grew by no more than the chart stores and the run's sample times took and a
/// small allowance for the rest of the program, between two moments of a soak `samples` samples
/// apart.
///
/// The stores are counted as they hold their points, not at their cost per point in the long run:
/// a store's first chunk doubles (512 points, 1,024, ... 65,536) and the heap takes each doubling
/// at once, so a fixed figure per sample would pass or fail a run by whether a doubling fell
/// inside it. The sample times are counted the same way: a late tick starts a run of times, as
/// many as the machine's load makes, in a vector that doubles too. Whatever the heap gained beyond
/// both is the rest, which should not grow with the samples; it may take 30 % of the stores' share
/// in the long run (9.3 bytes a point, four series: 37,200 bytes per 1,000 samples), 11,160 bytes
/// per 1,000 samples.
class SoakMemoryVerdict {
public:
    /// The stores' share in the long run, bytes per 1,000 samples: four series of 9.3 bytes a
    /// point.
    static constexpr long long kStoreShare = 4 * 9'300;
    /// The most the rest may grow, bytes per 1,000 samples: 30 % of the stores' share.
    static constexpr long long kRestLimit = kStoreShare * 3 / 10;

    SoakMemoryVerdict(SoakMemory from, SoakMemory to, long long samples)
        : m_from(from), m_to(to), m_samples(samples) {}

    /// Growth per 1,000 samples; 0 over no samples.
    double HeapPerThousand() const { return PerThousand(m_to.heap - m_from.heap); }
    double StoresPerThousand() const { return PerThousand(m_to.stores - m_from.stores); }
    double TimesPerThousand() const { return PerThousand(m_to.times - m_from.times); }
    double RestPerThousand() const { return PerThousand(Rest()); }

    /// The rest grew by at most kRestLimit per 1,000 samples (by nothing over no samples).
    bool Held() const { return Rest() * 1000 <= kRestLimit * m_samples; }

private:
    long long Rest() const {
        return (m_to.heap - m_from.heap) - (m_to.stores - m_from.stores) -
               (m_to.times - m_from.times);
    }
    double PerThousand(long long bytes) const {
        return m_samples > 0 ? static_cast<double>(bytes) * 1000.0 / static_cast<double>(m_samples)
                             : 0;
    }

    SoakMemory m_from;
    SoakMemory m_to;
    long long m_samples;
};

}  // namespace pidterm
