/*
 * Drives an AlarmMonitor with scripted temperatures on a clock that moves only when a script moves
 * it, and compares the changes it reports with a table. Each case runs on a fresh Rig, which
 * gathers what Sample, Check and Acknowledge return into one log, in the order it came. A sample
 * goes first to the StepResponse and then, with the step report, to the monitor. The tests after
 * the table cover the values reported, a condition switched off while raised, and the recorder's
 * state.
 */
#include "AlarmMonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "StepResponse.h"

namespace pidterm {
namespace {

constexpr double kPeriod = 0.2;

// The monitor fed as the live run feeds it: the samples every 200 ms on a fake clock, the set
// point in force and the step reports of the real StepResponse.
struct Rig {
    explicit Rig(const AlarmSettings& settings) : monitor(settings) {}

    AlarmMonitor monitor;
    StepResponse steps;
    // Index of the next sample, counted over the whole script; a pause leaves no gap in it.
    std::size_t sample = 0;
    double now = 0;
    // A script may assign this directly before its first sample, which reports no step, or go
    // through SetPoint, which does.
    double setPoint = 60;
    std::vector<AlarmChange> log;

    void Take(const std::vector<AlarmChange>& changes) {
        log.insert(log.end(), changes.begin(), changes.end());
    }
    // Samples from now until `until`, the temperature given by the time.
    void Run(double until, const std::function<double(double)>& temperature) {
        // Afterwards the clock stands at `until` with no sample taken there: Hold(10, 249) samples
        // from 0 to 9.8 and the next call takes 10. The 1e-9 keeps the rounding gathered by adding
        // 0.2 over and over from letting in one sample more.
        for (; now < until - 1e-9; now += kPeriod) {
            const double t = temperature(now);
            // Comes before the monitor's turn, so that steps.Current() is asked with this sample
            // already added.
            steps.Add(sample++, now, t);
            Take(monitor.Sample({now, t, setPoint, steps.Current()}));
        }
    }
    void Hold(double until, double temperature) {
        Run(until, [temperature](double) { return temperature; });
    }
    void SetPoint(double to) {
        // Must precede the assignment below, since the step needs the old set point too. `sample`
        // is the index of the first sample after the change.
        steps.Change(sample, now, setPoint, to);
        setPoint = to;
    }
    void Start() { monitor.Started(now); }
    void Stop() { monitor.Stopped(); }
    void Check() { Take(monitor.Check(now)); }
    // No sample falls in the gap, and the monitor is told of both its ends, unlike a silence made
    // by moving `now` alone.
    void Pause(double seconds) {
        Stop();
        now += seconds;
        Start();
    }
    void Acknowledge() { Take(monitor.Acknowledge(now)); }
};

// An oven that warms from 20 towards 60 with a time constant of 30 s.
double Warming(double t) {
    // Within 3 degrees of 60 after 30 * ln(40 / 3), about 78 s; the cases with a margin of 3 count
    // on that time.
    return 60 - 40 * std::exp(-t / 30);
}

struct Expected {
    AlarmKind kind;
    AlarmChangeKind change;
    double time;  // to within a sample
};

// The changes of all kinds are compared, so a stray alarm of another condition fails the case;
// `watched` only picks the kind whose level is read at the end.
struct Case {
    const char* name;
    std::function<void(AlarmSettings&)> settings;
    std::function<void(Rig&)> script;
    std::vector<Expected> changes;
    AlarmKind watched;
    AlarmLevel levelAtEnd;
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failure
// would show the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Starts from the default settings, so a case names only what it changes and relies on the rest
// raising nothing.
AlarmSettings Only(const std::function<void(AlarmSettings&)>& change) {
    AlarmSettings settings;
    change(settings);
    return settings;
}

constexpr auto kRaised = AlarmChangeKind::Raised;
constexpr auto kCleared = AlarmChangeKind::Cleared;
constexpr auto kAcknowledged = AlarmChangeKind::Acknowledged;

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"AboveRaisesHoldsAndLatchesUntilAcknowledged",
         [](AlarmSettings& s) {
             s.above = {true, 250};
         },
         [](Rig& r) {
             r.Hold(10, 249);
             r.Hold(20, 251);  // held: one raise for ten seconds above
             r.Hold(30, 240);  // cleared, still shown until acknowledged
         },
         {{AlarmKind::Above, kRaised, 10}, {AlarmKind::Above, kCleared, 20}},
         AlarmKind::Above,
         AlarmLevel::Latched},
        {"AboveLatchedGoesOnAcknowledgement",
         [](AlarmSettings& s) {
             s.above = {true, 250};
         },
         [](Rig& r) {
             r.Hold(10, 251);
             r.Hold(20, 240);
             r.Acknowledge();
         },
         {{AlarmKind::Above, kRaised, 0},
          {AlarmKind::Above, kCleared, 10},
          {AlarmKind::Above, kAcknowledged, 20}},
         AlarmKind::Above,
         AlarmLevel::Off},
        {"AboveAcknowledgedWhileActiveTurnsAmberThenGoesWhenCleared",
         [](AlarmSettings& s) {
             s.above = {true, 250};
         },
         [](Rig& r) {
             r.Hold(10, 251);
             r.Acknowledge();
             // Still above the limit: an acknowledged alarm is not raised a second time.
             r.Hold(20, 252);
         },
         {{AlarmKind::Above, kRaised, 0}, {AlarmKind::Above, kAcknowledged, 10}},
         AlarmKind::Above,
         AlarmLevel::Acknowledged},
        {"AboveNoiseAtTheLimitRaisesOnceAndDoesNotChatter",
         [](AlarmSettings& s) {
             s.above = {true, 250};
         },
         [](Rig& r) {
             // Readings of 249.8 and 250.2 by turns. The second sample raises at 0.2 s, and the
             // later dips to 0.2 below the limit must not clear the alarm.
             r.Run(60, [](double t) { return 250 + ((static_cast<int>(t * 5) % 2) ? 0.2 : -0.2); });
         },
         {{AlarmKind::Above, kRaised, 0.2}},
         AlarmKind::Above,
         AlarmLevel::Active},
        {"BelowRaisesAndClears",
         [](AlarmSettings& s) {
             s.below = {true, 20};
         },
         [](Rig& r) {
             r.Hold(5, 25);
             r.Hold(10, 19);
             r.Hold(15, 21);
         },
         {{AlarmKind::Below, kRaised, 5}, {AlarmKind::Below, kCleared, 10}},
         AlarmKind::Below,
         AlarmLevel::Latched},
        {"AwayNotRaisedByAStepsOwnRise",
         [](AlarmSettings& s) {
             s.margin = 3;
             s.away = {true, 10};
         },
         [](Rig& r) {
             r.setPoint = 20;
             r.Hold(5, 20);
             r.SetPoint(60);
             // The oven stays outside the margin for some 78 s, far longer than the 10 s allowed,
             // but this is the approach to a new set point.
             r.Run(120, [](double t) { return Warming(t - 5); });
         },
         {},
         AlarmKind::Away,
         AlarmLevel::Off},
        {"AwayRaisedOnceSettledAndLongEnoughOutside",
         [](AlarmSettings& s) {
             s.margin = 3;
             s.away = {true, 10};
         },
         [](Rig& r) {
             r.setPoint = 20;
             r.Hold(5, 20);
             r.SetPoint(60);
             r.Run(300, [](double t) { return Warming(t - 5); });  // settled by now
             r.Hold(308, 55);                                      // eight seconds out: not yet
             r.Hold(320, 60);
             r.Hold(340, 55);  // the door open: raised after ten seconds out (2 s to filter)
             r.Hold(350, 60);
         },
         {{AlarmKind::Away, kRaised, 331.2}, {AlarmKind::Away, kCleared, 340.8}},
         AlarmKind::Away,
         AlarmLevel::Latched},
        {"RisingRaisedFasterThanTheRate",
         [](AlarmSettings& s) {
             // A rate of 10 degrees a minute over a 30 s window. The ramp climbs at 20 from the
             // first sample, yet the raise is expected only at 27 s, with nine tenths of the
             // window filled.
             s.rate = {true, 10, 30};
         },
         [](Rig& r) { r.Run(60, [](double t) { return 20 + 20 * t / 60; }); },
         {{AlarmKind::Rising, kRaised, 27}},
         AlarmKind::Rising,
         AlarmLevel::Active},
        {"RisingNotRaisedBelowTheRateNorByNoise",
         [](AlarmSettings& s) {
             s.rate = {true, 10, 30};
         },
         [](Rig& r) {
             // The noise moves 1 degree between neighbouring samples, 300 degrees a minute if two
             // samples alone were judged. Over the window the ramp's 8 a minute prevails, under
             // the rate of 10.
             r.Run(120, [](double t) {
                 return 20 + 8 * t / 60 + ((static_cast<int>(t * 5) % 2) ? 0.5 : -0.5);
             });
         },
         {},
         AlarmKind::Rising,
         AlarmLevel::Off},
        {"APauseDoesNotRaiseRising",
         [](AlarmSettings& s) {
             s.rate = {true, 10, 30};
         },
         [](Rig& r) {
             r.Start();
             r.Hold(60, 60);
             // Were samples from both sides of the pause judged together, 20 degrees in 20 s would
             // read as 60 a minute.
             r.Pause(20);  // the oven rose 20 degrees meanwhile
             r.Hold(160, 80);
         },
         {},
         AlarmKind::Rising,
         AlarmLevel::Off},
        {"FallingRaisedAndClearedWhenTheFallSlows",
         [](AlarmSettings& s) {
             s.rate = {true, 10, 30};
         },
         [](Rig& r) {
             r.Hold(30, 60);
             // The expected times fit a least-squares line over the 30 s window. With a share f of
             // it in the fall, the slope is 30 * f * f * (3 - 2f), which reaches 10 at f = 0.387,
             // 11.6 s after the fall begins. It is back at 10 near 108.4 s, but the clear is due
             // at 109.8, where the slope is about 8, so a slope hovering at the rate does not
             // chatter.
             r.Run(90, [](double t) { return 60 - 30 * (t - 30) / 60; });  // 30 degrees/min
             r.Hold(150, 30);
         },
         // The window's slope comes up to the rate as the fall fills it, and down after.
         {{AlarmKind::Falling, kRaised, 41.6}, {AlarmKind::Falling, kCleared, 109.8}},
         AlarmKind::Falling,
         AlarmLevel::Latched},
        {"NotReachingRaisedAfterItsTimeAndClearedOnArrival",
         [](AlarmSettings& s) {
             s.margin = 3;
             s.notReaching = {true, 60};
         },
         [](Rig& r) {
             r.setPoint = 20;
             r.Hold(5, 20);
             r.SetPoint(100);
             r.Hold(80, 40);  // the element is gone: raised 60 s after the change
             // 98 is within the margin of 100 from the sample at 80 s on, but the clear is
             // expected 1.8 s later, not on that first sample.
             r.Hold(90, 98);
         },
         {{AlarmKind::NotReaching, kRaised, 65}, {AlarmKind::NotReaching, kCleared, 81.8}},
         AlarmKind::NotReaching,
         AlarmLevel::Latched},
        {"NotReachingQuietWhenTheStepArrivesInTime",
         [](AlarmSettings& s) {
             s.margin = 3;
             s.notReaching = {true, 200};
         },
         [](Rig& r) {
             r.setPoint = 20;
             r.Hold(5, 20);
             r.SetPoint(60);
             // Arrives about 78 s after the change, and runs on past the end of the allowed time
             // at 205 s, so that a late raise would show.
             r.Run(400, [](double t) { return Warming(t - 5); });
         },
         {},
         AlarmKind::NotReaching,
         AlarmLevel::Off},
        {"NoSampleRaisedWhenSamplingRunsSilentAndClearedByTheNextSample",
         [](AlarmSettings& s) {
             s.noSample = {true, 10};
         },
         [](Rig& r) {
             r.Start();
             r.Hold(10, 60);
             // Moves the clock without a sample. The last one was at 9.8 s, so the silence is 9.2
             // s here and 10.2 s at the second check.
             r.now = 19;
             r.Check();  // nine seconds: not yet
             r.now = 20;
             r.Check();
             r.Hold(21, 60);
         },
         {{AlarmKind::NoSample, kRaised, 20}, {AlarmKind::NoSample, kCleared, 20}},
         AlarmKind::NoSample,
         AlarmLevel::Latched},
        {"NoSampleQuietWhileStopped",
         [](AlarmSettings& s) {
             s.noSample = {true, 10};
         },
         [](Rig& r) {
             r.Start();
             r.Hold(10, 60);
             r.Stop();
             // Ninety seconds of silence, which would raise if sampling had not been stopped.
             r.now = 100;
             r.Check();
         },
         {},
         AlarmKind::NoSample,
         AlarmLevel::Off},
        {"AConditionSwitchedOffRaisesNothing",
         [](AlarmSettings& s) {
             s.above = {false, 250};
         },
         [](Rig& r) { r.Hold(10, 300); },
         {},
         AlarmKind::Above,
         AlarmLevel::Off},
    };
    return cases;
}

class AlarmConditions : public testing::TestWithParam<Case> {};

TEST_P(AlarmConditions, ChangeAsTheTableSays) {
    const Case& c = GetParam();
    Rig rig(Only(c.settings));
    c.script(rig);
    // Has to stop the test on a mismatch, because the loop indexes the log by the expected
    // changes.
    ASSERT_EQ(rig.log.size(), c.changes.size());
    for (std::size_t i = 0; i < c.changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.log[i].kind, c.changes[i].kind);
        EXPECT_EQ(rig.log[i].change, c.changes[i].change);
        // One sample period of tolerance, and a little more for the rounding in the summed clock.
        EXPECT_NEAR(rig.log[i].time, c.changes[i].time, kPeriod + 1e-6);
    }
    EXPECT_EQ(rig.monitor.Status(c.watched).level, c.levelAtEnd);
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, AlarmConditions, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(AlarmMonitor, RaisedValuesAreWhatTheConditionJudged) {
    AlarmSettings settings;
    settings.above = {true, 250};
    settings.rate = {true, 10, 30};
    Rig rig(settings);
    // Climbs 0.1 degree per sample and is at 250 at 20 s, so the first sample beyond the limit
    // reads 250.1 at 20.2 s. Rising comes second, as its window has to fill first; its value is
    // the slope in degrees a minute, not a temperature.
    rig.Run(40, [](double t) { return 240 + 30 * t / 60; });  // 30 degrees a minute
    ASSERT_EQ(rig.log.size(), 2u);
    EXPECT_EQ(rig.log[0].kind, AlarmKind::Above);
    EXPECT_NEAR(rig.log[0].value, 250.1, 0.06);
    EXPECT_EQ(rig.log[1].kind, AlarmKind::Rising);
    EXPECT_NEAR(rig.log[1].value, 30, 1e-6);
}

TEST(AlarmMonitor, SwitchingAConditionOffClearsItAtOnce) {
    AlarmSettings settings;
    settings.above = {true, 250};
    Rig rig(settings);
    rig.Hold(1, 260);
    settings.above.on = false;
    const std::vector<AlarmChange> changes = rig.monitor.SetSettings(settings, rig.now);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].change, AlarmChangeKind::Cleared);
    // Nothing stays latched here, unlike when the temperature itself ends the alarm: there is no
    // condition left to acknowledge.
    EXPECT_FALSE(rig.monitor.AnyShown());
}

TEST(AlarmMonitor, RecordingStoppedFollowsTheRecorder) {
    AlarmSettings settings;
    settings.recordingStopped = true;
    AlarmMonitor monitor(settings);
    EXPECT_TRUE(monitor.SetRecordingStopped(false, 1).empty());
    ASSERT_EQ(monitor.SetRecordingStopped(true, 2).size(), 1u);
    // Repeating the same state reports no change and must not restart `since`, which stays at 2.
    EXPECT_TRUE(monitor.SetRecordingStopped(true, 3).empty());
    EXPECT_EQ(monitor.Status(AlarmKind::RecordingStopped).since, 2);
    ASSERT_EQ(monitor.SetRecordingStopped(false, 4).size(), 1u);
    EXPECT_EQ(monitor.Status(AlarmKind::RecordingStopped).level, AlarmLevel::Latched);
}

}  // namespace
}  // namespace pidterm
