// The law read from runs of a regulator simulated here with known scales.

#include <gtest/gtest.h>

#include <random>

#include "LawReading.h"
#include "SimulatedRun.h"

namespace pidterm {
namespace {

// Two laws, each under three seeds of noise, must be read to within 2 % of the true scale and
// without a contradiction.
TEST(LawReading, readsKnownScalesOfPAndIUnderNoise) {
    for (const test::TrueLaw law : {test::TrueLaw{1, 1, 1}, test::TrueLaw{2, 0.5, 1}}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            test::RunPlan plan;
            plan.law = law;
            plan.oven.seed = seed;
            const LawReading read = ReadLaw(test::SimulateRun(plan));
            ASSERT_TRUE(read.proportional.Usable()) << read.proportional.problem;
            ASSERT_TRUE(read.integral.Usable()) << read.integral.problem;
            EXPECT_NEAR(read.proportional.scale, law.p, 0.02 * law.p);
            EXPECT_NEAR(read.integral.scale, law.i, 0.02 * law.i);
            EXPECT_TRUE(read.contradiction.empty()) << read.contradiction;
        }
    }
}

TEST(LawReading, clippedProportionalSamplesAreLeftOut) {
    test::RunPlan plan;
    plan.law.p = 3;
    // A clipped P stays at 200 while the error grows, so counting those samples would pull the
    // scale below 3.
    plan.settings.propLimit = 200;  // P at its limit over most of the approach
    const LawReading read = ReadLaw(test::SimulateRun(plan));
    ASSERT_TRUE(read.proportional.Usable()) << read.proportional.problem;
    EXPECT_NEAR(read.proportional.scale, 3, 0.06);
}

// A run whose D follows de/dt between samples exactly, and one whose D is noise.
RunSamples WithDerivative(bool noise) {
    RunSamples run;
    // The 10 and the 20 return as factors of P and D below, so the scales to be read are 1 for P
    // and 0.5 for D.
    run.settings.push_back(test::RunPlan::Settings(10, 1, 20));
    // A fixed seed, so the noise is the same on each run.
    std::mt19937 random(4);
    std::normal_distribution<double> scatter(0, 30);
    for (int k = 0; k < 600; ++k) {
        const double t = 0.2 * k;
        run.seconds.push_back(t);
        // Changes by at most 0.5 degrees a second, which keeps the true D within 5, against noise
        // with a deviation of 30.
        run.temperature.push_back(60 + 5 * std::sin(t / 10));
        run.setPoint.push_back(60);
        run.settingsIndex.push_back(0);
        // The temperature and set point must be appended first, as the error is worked out from
        // them.
        const double e = run.Error(run.Size() - 1);
        run.proportional.push_back(10 * e);
        run.integral.push_back(0);
        // The first sample has no predecessor, so its rate is taken as 0.
        const double rate = k > 0 ? (e - run.Error(run.Size() - 2)) / 0.2 : 0;
        run.differential.push_back(noise ? scatter(random) : 0.5 * 20 * rate);
    }
    return run;
}

TEST(LawReading, derivativeScaleReadWhereItFollowsAndRefusedWhereItDoesNot) {
    const LawReading follows = ReadLaw(WithDerivative(false));
    ASSERT_TRUE(follows.differential.Usable()) << follows.differential.problem;
    EXPECT_NEAR(follows.differential.scale, 0.5, 1e-6);
    const LawReading noise = ReadLaw(WithDerivative(true));
    EXPECT_FALSE(noise.differential.Usable());
    // A differential that cannot be read must not spoil the proportional.
    EXPECT_TRUE(noise.proportional.Usable());
}

TEST(LawReading, anIntegralHeldOutsideTheRangeContradictsTheAssumedOutput) {
    RunSamples run = test::SimulateRun({});
    // Replaces the simulated integral with a constant 300 wherever the error exceeds 10 degrees;
    // the reading must then report a contradiction and give up the range law.
    for (std::size_t k = 0; k < run.Size(); ++k)
        if (std::abs(run.Error(k)) > 10) run.integral[k] = 300;
    const LawReading read = ReadLaw(run);
    EXPECT_FALSE(read.contradiction.empty());
    EXPECT_FALSE(read.rangeLaw);
}

TEST(LawReading, outputIsTheClampedSumInsideTheRangeAndFullOrNoneOutside) {
    RunSamples run;
    run.settings.push_back(test::RunPlan::Settings(10, 1, 0));
    // Against a set point of 60 the errors are 20, -40, 2, 2 and -2. The first two lie outside the
    // range, so their output is full or none although all constituents are 0.
    const double temperatures[] = {40, 100, 58, 58, 62};
    const double constituents[][3] = {
        {0, 0, 0}, {0, 0, 0}, {20, 30, 5}, {800, 500, 0}, {-20, 5, 0}};
    for (int k = 0; k < 5; ++k) {
        run.seconds.push_back(0.2 * k);
        run.temperature.push_back(temperatures[k]);
        run.setPoint.push_back(60);
        run.settingsIndex.push_back(0);
        run.proportional.push_back(constituents[k][0]);
        run.integral.push_back(constituents[k][1]);
        run.differential.push_back(constituents[k][2]);
    }
    // The last three are sums: 20 + 30 + 5 = 55 stays, 800 + 500 = 1300 is cut to 1000, and -20 +
    // 5 = -15 is raised to 0.
    const double expected[] = {1000, 0, 55, 1000, 0};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(OutputAt(run, k), expected[k]) << k;
}

// Two samples, the error `e0` then `e1` against a range of 10, the integral `i0` then `i1`.
RunSamples Pair(double e0, double e1, double i0, double i1) {
    RunSamples run;
    RegulatorSettings s;
    s.range = 10;
    s.fullOutput = 1000;
    run.settings = {s};
    run.seconds = {0, 0.2};
    run.setPoint = {80, 80};
    run.temperature = {80 - e0, 80 - e1};
    run.proportional = {0, 0};
    run.integral = {i0, i1};
    run.differential = {0, 0};
    run.settingsIndex = {0, 0};
    return run;
}

TEST(LawReading, theOutputIsNotKnownWithinThreeNoisesOfTheRangesEdgeOrAcrossAClearedIntegral) {
    const struct {
        double e0, e1, i0, i1;
        bool unknown;
    } rows[] = {
        {10.29, 10.5, 0, 0, true},   // 0.29 outside the edge: within 3 x 0.1
        {10.31, 10.5, 0, 0, false},  // just beyond
        {12, 9.71, 0, 5, true},      // the second within
        {12, 9.69, 0, 5, false},     // crossed in from well outside: switched at the sample
        {-9.71, -12, 5, 0, true},    // the edge below the set point too
        {5, 4, 40, 0, true},         // inside at both, the integral cleared between
        {5, 4, 40, 38, false},      {5, 4, 0, 3, false},  // an integral starting from 0 inside
    };
    for (const auto& r : rows)
        EXPECT_EQ(EdgeOfRange(Pair(r.e0, r.e1, r.i0, r.i1), 0, 0.1), r.unknown)
            << r.e0 << " -> " << r.e1 << ", I " << r.i0 << " -> " << r.i1;
}

}  // namespace
}  // namespace pidterm
