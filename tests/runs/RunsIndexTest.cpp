// The index beside the recordings is data read back: it gives what was written, and nothing at
// all, never a crash or half a list, for any damage.

#include <gtest/gtest.h>

#include "RunsIndex.h"

namespace pidterm::test {
namespace {

std::vector<RecordingSteps> Recordings() {
    RecordingSteps good;
    good.file = {"2026-12-13_14-05-09_ttyUSB0.csv", 123456, -42};
    good.start = {1797167109000, 60};
    good.note = "line 9: the last line\tis incomplete\n\\";
    RunStep step;
    step.file = good.file.name;
    step.number = 1;
    step.when = {1797167129000, 60};
    step.port = "/dev/tty\\USB0";
    step.setPointFrom = 60;
    step.setPointTo = 80.5;
    step.propGain = "50";
    step.intlGain = "";
    step.deriGain = "2\t0";
    step.changeSample = 100;
    step.changeSeconds = 20.1 / 3;
    step.samples = 750;
    step.step = 19.9375;
    step.riseTime = 1.0 / 7;
    step.overshootPercent = -0.0;
    step.iae = 1e300;
    step.tooSmall = true;
    good.steps = {step, step};
    good.steps[1].number = 2;
    ReadOnPoint point;
    point.restart = {987654, 850, 7, 861, 2, "line 5 (seconds),\tline 9 (event)", 170.2};
    point.stepsKept = 1;
    point.resume.clock = 170.25;
    point.resume.inForce =
        ParamsRead{"80", "50", "", "20", "1000", "600", "100", "10", "1000", "4"};
    point.resume.lastValue = 61.0625;
    point.port = "COM3";
    point.prefixHash = 0xfedcba9876543210ull;
    good.readOn = point;
    RecordingSteps bad;
    bad.file = {"torn.csv", 40, 7};
    bad.error = "torn.csv, line 1: not a recording.";
    return {good, bad};
}

TEST(RunsIndex, WhatIsWrittenReadsBackExactly) {
    const auto recordings = Recordings();
    const auto read = RunsIndex::Read(RunsIndex::Write({}, recordings), {});
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, recordings);
    EXPECT_EQ(RunsIndex::Read(RunsIndex::Write({}, {}), {})->size(), 0u);
}

TEST(RunsIndex, AnIndexCutShortAnywhereIsNone) {
    const std::string text = RunsIndex::Write({}, Recordings());
    for (std::size_t size = 0; size < text.size(); ++size)
        EXPECT_FALSE(RunsIndex::Read(text.substr(0, size), {})) << size;
}

TEST(RunsIndex, ADamagedIndexIsNone) {
    const std::string text = RunsIndex::Write({}, Recordings());
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string damaged = text;
        const std::size_t at = damaged.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return damaged.replace(at, from.size(), to);
    };
    const std::string cases[] = {
        replaced("runs index 2", "runs index 1"),  // another format
        replaced("\t123456\t", "\t12x456\t"),      // not a number
        replaced("\t123456\t", "\t-1\t"),          // a size below 0
        replaced("\t750\t", "\t\t"),               // a number missing
        replaced("\t2\t", "\t99999999999999999999999\t"),
        replaced("tty\\\\USB0", "tty\\qUSB0"),      // an unknown escape
        replaced("end\t2", "end\t3"),               // a file missing
        replaced("\t2\n", "\t3\n"),                 // a step missing
        replaced("step\t2", "step\t2\textra"),      // a field too many
        text + "file\tx.csv\t1\t1\t0\t0\t\t\t0\n",  // after the end
        replaced("step", "stop"),
        replaced("readon", "readoff"),
        replaced("\t1\t80\t", "\t2\t80\t"),            // the values in force neither there nor not
        replaced("\t170.25\t", "\t170.25\t\t"),        // a field too many
        replaced("\t987654\t850\t", "\t987654\t0\t"),  // a restart before any sample
        replaced("\t170.2\t1\t170.25\t", "\t170.2\t5\t170.25\t"),  // more steps kept than listed

        std::string("\0\0\0", 3),
        "pidterm runs index 2\n",
    };
    for (const std::string& damaged : cases)
        EXPECT_FALSE(RunsIndex::Read(damaged, {})) << damaged;
}

TEST(RunsIndex, AnIndexMadeWithAnotherBandIsNone) {
    StepResponseSettings other;
    other.bandFraction = 0.05;
    EXPECT_FALSE(RunsIndex::Read(RunsIndex::Write(other, Recordings()), {}));
}

}  // namespace
}  // namespace pidterm::test
