/*
 * Checks that an alarm option text is turned into settings, with an empty string returned for
 * success and a message for a refusal.
 */
#include "AlarmSettings.h"

#include <gtest/gtest.h>

namespace pidterm {
namespace {

// Times are written both with and without the trailing s, and the 3 of away=3/60s lands in the
// margin, not in `away`.
TEST(ReadAlarmOption, TurnsOnWhatItNames) {
    AlarmSettings settings;
    ASSERT_EQ(ReadAlarmOption("above=250,below=20,away=3/60s,rate=12/20s,reach=600s,silence=5,"
                              "recording,sound,safe=40",
                              settings),
              "");
    EXPECT_TRUE(settings.above.on);
    EXPECT_EQ(settings.above.limit, 250);
    EXPECT_EQ(settings.below.limit, 20);
    EXPECT_EQ(settings.margin, 3);
    EXPECT_EQ(settings.away.seconds, 60);
    EXPECT_EQ(settings.rate.perMinute, 12);
    EXPECT_EQ(settings.rate.window, 20);
    EXPECT_TRUE(settings.notReaching.on);
    EXPECT_EQ(settings.noSample.seconds, 5);
    EXPECT_TRUE(settings.recordingStopped && settings.sound);
    EXPECT_TRUE(settings.safeSetPoint.on);
    EXPECT_EQ(settings.safeSetPoint.setPoint, 40);
}

// A text is taken whole or not at all: in above=250,,below=20 the first item is good, yet the
// settings must still equal the defaults.
TEST(ReadAlarmOption, RefusesWhatItCannotUseAndKeepsTheSettings) {
    for (const char* bad : {"", "above", "above=", "above=hot", "away=3", "away=0/60s",
                            "away=3/-1s", "rate=0", "safe=251", "safe=-1", "safe=40.5", "loud",
                            "sound=yes", "above=250,,below=20", "silence=0"}) {
        SCOPED_TRACE(bad);
        AlarmSettings settings;
        EXPECT_NE(ReadAlarmOption(bad, settings), "");
        EXPECT_EQ(settings, AlarmSettings());
    }
}

}  // namespace
}  // namespace pidterm
