// The soak's memory verdict: the heap's growth less what the chart stores and the sample times
// took, against the rest's limit of 11,160 bytes per 1,000 samples, however the stores' doublings
// fall in the window.

#include <gtest/gtest.h>

#include "SoakMemoryVerdict.h"

namespace pidterm {
namespace {

struct VerdictRow {
    const char* what;
    long long heapGrowth;
    long long storesGrowth;
    long long timesGrowth;
    long long samples;
    bool held;
};

// Four series' first chunks doubling from 2,048 to 4,096 points: 64 KiB at once.
constexpr long long kDoubling = 4 * 2048 * 8;

const VerdictRow kVerdicts[] = {
    {"a doubling inside a short window", kDoubling + 3'000, kDoubling, 0, 600, true},
    {"the same window without the doubling", 3'000, 0, 0, 600, true},
    {"the heap grew with the stores and the rest at its limit", kDoubling + 11'160, kDoubling, 0,
     1'000, true},
    {"one byte more", kDoubling + 11'161, kDoubling, 0, 1'000, false},
    {"the rest at its limit over a longer window", 33'480, 0, 0, 3'000, true},
    {"one byte more over the longer window", 33'481, 0, 0, 3'000, false},
    {"the stores gave back what the heap kept", 0, -kDoubling, 0, 1'000, false},
    {"the heap gave back more than the stores", -kDoubling, -1'000, 0, 1'000, true},
    {"the sample times' runs doubled with the stores'", kDoubling + 24'000 + 3'000, kDoubling,
     24'000, 600, true},
    {"the rest one byte over its limit beside the sample times' growth", 24'000 + 11'161, 0, 24'000,
     1'000, false},
    {"no samples and no growth", 0, 0, 0, 0, true},
    {"no samples and a byte of growth", 1, 0, 0, 0, false},
};

TEST(SoakMemoryVerdict, TheRestBeyondTheStoresAndTimesIsHeldToItsLimitPerThousandSamples) {
    for (const VerdictRow& row : kVerdicts) {
        SCOPED_TRACE(row.what);
        const SoakMemory from{13'000'000, 200'000, 3'000};
        const SoakMemory to{from.heap + row.heapGrowth, from.stores + row.storesGrowth,
                            from.times + row.timesGrowth};
        EXPECT_EQ(SoakMemoryVerdict(from, to, row.samples).Held(), row.held);
    }
}

TEST(SoakMemoryVerdict, ReportsEachGrowthPerThousandSamples) {
    const SoakMemoryVerdict verdict({1'000, 500, 20}, {1'000 + 6'000, 500 + 3'000, 20 + 1'500},
                                    1'500);
    EXPECT_DOUBLE_EQ(verdict.HeapPerThousand(), 4'000);
    EXPECT_DOUBLE_EQ(verdict.StoresPerThousand(), 2'000);
    EXPECT_DOUBLE_EQ(verdict.TimesPerThousand(), 1'000);
    EXPECT_DOUBLE_EQ(verdict.RestPerThousand(), 1'000);
    EXPECT_DOUBLE_EQ(SoakMemoryVerdict({}, {1, 1}, 0).HeapPerThousand(), 0);
}

}  // namespace
}  // namespace pidterm
