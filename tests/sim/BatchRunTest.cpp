#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BatchRun.h"
#include "RecordingReader.h"
#include "RegulatorDevice.h"

namespace pidterm {
namespace {

using std::chrono::milliseconds;

Scenario Noisy(unsigned seed) {
    Scenario s;
    s.plant.noiseSigma = 0.2;
    s.plant.spikeRate = 0.05;
    s.plant.spikeSize = 3.0;
    s.plant.deadTime = 4.0;
    s.plant.seed = seed;
    s.duration = 300.0;
    s.jitterMs = 5.0;
    s.saves = {{120.0, {{"SET_T", 80}, {"PG", 30}}}};
    return s;
}

TEST(BatchRun, SameSeedGivesTheSameBytesAndAnotherSeedOthers) {
    const BatchResult first = RunScenario(Noisy(7));
    const BatchResult again = RunScenario(Noisy(7));
    const BatchResult other = RunScenario(Noisy(8));
    ASSERT_FALSE(first.recording.empty());
    EXPECT_EQ(first.recording, again.recording);
    EXPECT_NE(first.recording, other.recording);
}

TEST(RegulatorDevice, SameSeedGivesTheSameAnswersByteForByte) {
    const auto answers = [](unsigned seed) {
        const Scenario s = Noisy(seed);
        RegulatorDevice device(s.params, {}, nullptr, s.plant, s.law);
        std::string all;
        for (int k = 1; k <= 3000; ++k)
            all += device.Receive(milliseconds(200 * k), "GET\r").answer;
        return all;
    };
    EXPECT_EQ(answers(3), answers(3));
    EXPECT_NE(answers(3), answers(4));
}

RecordingLoad Read(const std::string& bytes) {
    RecordingReader reader("batch.csv");
    reader.Feed(bytes);
    return reader.Finish();
}

std::vector<RunEventKind> EventKinds(const Recording& recording) {
    std::vector<RunEventKind> kinds;
    for (const TimedRunEvent& e : recording.Events())
        kinds.push_back(e.event.kind);
    return kinds;
}

// Every shipped scenario, with sampling jitter, gives a recording the terminal opens whole:
// every sample row taken, the events of a run with one save each.
TEST(BatchRun, RecordingsOpenInTheTerminalWithoutARefusedRow) {
    using K = RunEventKind;
    for (const auto& entry : std::filesystem::directory_iterator(PIDTERM_SCENARIO_DIR)) {
        if (entry.path().extension() != ".scenario") continue;
        ScenarioParse parsed = LoadScenario(entry.path().string());
        ASSERT_TRUE(parsed.scenario) << parsed.error;
        parsed.scenario->jitterMs = 5.0;
        const BatchResult result = RunScenario(*parsed.scenario);
        const RecordingLoad load = Read(result.recording);
        ASSERT_TRUE(load.recording) << entry.path() << ": " << load.error;
        EXPECT_EQ(load.skippedRows, 0u) << entry.path();
        EXPECT_TRUE(load.notes.empty()) << entry.path();
        EXPECT_FALSE(load.tornLastLine);
        ASSERT_EQ(load.recording->Size(), result.samples.size()) << entry.path();
        for (std::size_t i = 0; i < result.samples.size(); i += 97) {
            ASSERT_EQ(load.recording->Temperature().YAt(i), result.samples[i].temperature);
            ASSERT_EQ(load.recording->Seconds().YAt(i), result.samples[i].seconds);
            ASSERT_EQ(load.recording->Proportional().YAt(i), result.samples[i].p);
        }
        std::vector<K> expected = {K::Connected, K::Start};
        for (std::size_t s = 0; s < parsed.scenario->saves.size(); ++s) {
            expected.insert(expected.end(), {K::Stop, K::Save, K::Start});
        }
        expected.insert(expected.end(), {K::Stop, K::End});
        EXPECT_EQ(EventKinds(*load.recording), expected) << entry.path();
    }
}

TEST(BatchRun, SamplesComeFiveTimesASecondWithinTheJitter) {
    for (const double jitter : {0.0, 5.0}) {
        Scenario s;
        s.duration = 600.0;
        s.jitterMs = jitter;
        const BatchResult result = RunScenario(s, {.keepRecording = false});
        ASSERT_EQ(result.samples.size(), 2999u);  // the last one at 599.973 s
        EXPECT_NEAR(result.samples.front().seconds, 0.373, jitter / 1000.0 + 1e-9);
        for (std::size_t i = 1; i < result.samples.size(); ++i) {
            const double gap = result.samples[i].seconds - result.samples[i - 1].seconds;
            ASSERT_NEAR(gap, 0.2, jitter / 1000.0 + 0.0011) << "sample " << i;
        }
    }
}

TEST(BatchRun, SaveChangesTheRegulatorAndShowsInTheRows) {
    Scenario s;
    s.duration = 60.0;
    s.saves = {{30.0, {{"SET_T", 45}}}};
    const BatchResult result = RunScenario(s);
    EXPECT_EQ(result.samples.front().setPoint, 60.0);
    EXPECT_EQ(result.samples.back().setPoint, 45.0);
    EXPECT_NE(result.recording.find(
                  "SAVE sent SET_T=45 RR=10 PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000 "
                  "read SET_T=45 "),
              std::string::npos);
    EXPECT_NE(result.recording.find(",45,10,\n"), std::string::npos);
    // Sampling stops at 30 s; SET_T's OK! is read after its 221 ms exchange, and the SAVE row is
    // stamped then, as the terminal stamps it, though the re-read ends seconds later.
    const RecordingLoad load = Read(result.recording);
    ASSERT_TRUE(load.recording);
    std::vector<double> saves;
    for (const TimedRunEvent& e : load.recording->Events())
        if (e.event.kind == RunEventKind::Save) saves.push_back(e.seconds);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_NEAR(saves.front(), 30.221, 1e-9);
}

// The oven fully on from switch-on (the set point beyond anything it reaches, far outside the
// range): every sample's true temperature is the textbook FOPDT curve at the moment the reading
// was taken, and the reading is that temperature in sixteenths exactly.
TEST(BatchRun, FullOutputFollowsTheFopdtClosedFormAtEverySample) {
    Scenario s;
    s.plant = {
        .ambient = 22.0, .timeConstant = 60.0, .gain = 120.0, .noiseSigma = 0.0, .deadTime = 12.34};
    s.params.setPoint = 250;
    s.duration = 600.0;
    const BatchResult result = RunScenario(s, {.keepRecording = false});
    ASSERT_FALSE(result.samples.empty());
    for (const BatchSample& sample : result.samples) {
        // answered at the tick, 173 ms before it was complete; read at the last 100 ms step
        const auto tickMs = std::lround(sample.seconds * 1000.0) - 173;
        const double readAt = static_cast<double>(tickMs - tickMs % 100) / 1000.0;
        ASSERT_NEAR(sample.readAt, readAt, 1e-9);
        const double expected =
            readAt <= 12.34 ? 22.0 : 22.0 + 120.0 * (1.0 - std::exp(-(readAt - 12.34) / 60.0));
        ASSERT_NEAR(sample.trueTemperature, expected, 0.01) << "at " << readAt;
        ASSERT_EQ(sample.temperature, std::round(sample.trueTemperature * 16.0) / 16.0);
        ASSERT_EQ(sample.output, 1000.0);
    }
}

// An oven switched on at rest under the duty that holds the set point stays there from the
// first sample, its integral holding that output; switched on cold, the same oven is far from it.
TEST(BatchRun, OvenSwitchedOnAtRestStaysAtItsSetPoint) {
    for (const double duty : {(60.0 - 22.0) / 120.0, 0.0}) {
        Scenario s;
        s.plant.noiseSigma = 0.0;
        s.plant.deadTime = 5.0;
        s.plant.startDuty = duty;
        s.duration = 120.0;
        const BatchResult result = RunScenario(s, {.keepRecording = false});
        double farthest = 0;
        for (const BatchSample& sample : result.samples)
            farthest = std::max(farthest, std::abs(sample.trueTemperature - 60.0));
        if (duty > 0) {
            EXPECT_LT(farthest, 0.01);
            EXPECT_NEAR(result.samples.front().i, 1000 * duty, 1);
        } else {
            EXPECT_GT(farthest, 30);
        }
    }
}

// A heat-only oven is never below ambient, and between two readings it never falls faster than
// it cools on its own with the heater off; a cooled one does, which shows the check can fail.
TEST(BatchRun, HeatOnlyOvenIsNeverCooledActively) {
    for (const auto kind : {RegulatorLaw::Kind::Range, RegulatorLaw::Kind::PidEverywhere}) {
        for (const bool heatOnly : {true, false}) {
            Scenario s;
            s.plant = {.ambient = 22.0,
                       .timeConstant = 60.0,
                       .gain = 120.0,
                       .noiseSigma = 0.1,
                       .deadTime = 3.0,
                       .heatOnly = heatOnly};
            s.law.kind = kind;
            s.params.setPoint = 90;
            s.duration = 900.0;
            s.saves = {{400.0, {{"SET_T", 30}}}};
            const BatchResult result = RunScenario(s, {.keepRecording = false});
            const double freeCooling = std::exp(-0.2 / 60.0);
            bool cooled = false;
            for (std::size_t i = 1; i < result.samples.size(); ++i) {
                const BatchSample& a = result.samples[i - 1];
                const BatchSample& b = result.samples[i];
                if (heatOnly) {
                    ASSERT_GE(b.output, 0.0);
                    ASSERT_GE(b.trueTemperature, 22.0);
                }
                if (std::abs(b.seconds - a.seconds - 0.2) > 1e-6) continue;  // across the save
                cooled |=
                    b.trueTemperature - 22.0 < (a.trueTemperature - 22.0) * freeCooling - 1e-9;
            }
            EXPECT_EQ(cooled, !heatOnly) << "heat only " << heatOnly;
        }
    }
}

TEST(BatchRun, RecordingFileIsWhatTheRunKeepsInMemory) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "pidterm-batch-run-test.csv").string();
    Scenario s = Noisy(11);
    ASSERT_EQ(RunScenarioToFile(s, path), "");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, RunScenario(s).recording);
    std::filesystem::remove(path);
    EXPECT_EQ(RunScenarioToFile(s, "/nonexistent/folder/run.csv"),
              "cannot write /nonexistent/folder/run.csv");
}

}  // namespace
}  // namespace pidterm
