// The tuning session's report as text: what each ending says, the gains before and after, the
// tries achieved against predicted, the time and the saves; and one whole session's report.

#include "SelfTuneReport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace pidterm::test {
namespace {

// Builds a finished session's summary by hand, turns it into text with ReportOf and ReportText,
// and looks for the expected phrases in the result. Ended() is the common starting point: the
// tests change just the fields that their case turns on, so its numbers and the expected phrases
// must be changed together. The parameterized test covers the endings, and the last two cover a
// session still running and a locale that writes decimals with a comma.
SelfTuneSettings Settings() {
    SelfTuneSettings settings = DefaultSelfTuneSettings(60, 0.1);
    settings.goal = SelfTuneGoal::NoOvershoot;
    return settings;
}

ParamsRead Read(const std::string& setPoint, const std::string& pg) {
    // Just the set point and PG vary, so the report's before and after lines differ in PG alone,
    // 42 against 41.
    return {setPoint, pg, "2", "10", "1000", "600", "100", "30", "1000", "4"};
}

// A session that stepped, tried once and ended 12 minutes after it began.
SelfTuneSummary Ended() {
    SelfTuneSummary summary;
    summary.phase = SelfTunePhase::End;
    summary.text = "The gains met their prediction.\nSaves: 2 of 4 announced.";
    summary.savesMade = 2;
    summary.savesAnnounced = 4;
    summary.before = Read("60", "42");
    summary.lastAcknowledged = Read("60", "41");
    // The report's times come from these four: 820 - 100 = 720 s is the 12.0 min taken, and 528 -
    // 370 = 158 s is the 2.6 min from the first save to the gains in force.
    summary.startSeconds = 100;
    summary.firstSaveSeconds = 370;
    summary.gainsInForceSeconds = 528;
    summary.endSeconds = 820;
    SelfTuneTry tried;
    tried.rule = "SIMC";
    tried.propGain = "41";
    tried.intlGain = "1";
    tried.deriGain = "0";
    tried.from = 66;
    tried.to = 60;
    tried.predicted.overshootPercent = 0.4;
    tried.predicted.settlingTime = 120;
    tried.predictedIae = 300;
    // The achieved overshoot is left unset, which is what gives "- (0.4 %)"; the achieved figure
    // comes first and the predicted one in brackets, as in "131 s (120 s)".
    tried.achieved.settlingTime = 131;
    tried.achievedIae = 310;
    tried.done = tried.met = true;
    summary.tries.push_back(tried);
    return summary;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(SelfTuneReportText, AnEndedSessionGivesItsGainsTriesTimeAndSaves) {
    const std::string text = ReportText(ReportOf(Settings(), Ended()));
    // EXPECT rather than ASSERT: one missing phrase doesn't hide the others, and each failure
    // prints the phrase with the whole text.
    for (const char* part : {
             "Goal: No overshoot, the gains tried.",
             "Working temperature 60 °C, step 6 °C, highest allowed 72.0 °C, longest time 60.0 min",
             "Ended.",
             "The gains met their prediction.",
             "No model: the step was not analysed.",
             "Before: SET_T 60, PG 42, IG 2, DG 10.",
             "After (the regulator's last acknowledged): SET_T 60, PG 41, IG 2, DG 10.",
             // No overshoot measured reads as none, not as 0.
             "SIMC 41/1/0",
             "66 → 60",
             "- (0.4 %)",
             "131 s (120 s)",
             "310 (300)",
             "met",
             "Time taken: 12.0 min, from the first save to the gains in force 2.6 min.",
             "Saves made: 2 of 4 announced.",
         })
        EXPECT_TRUE(Has(text, part)) << part << "\nin:\n" << text;
    EXPECT_FALSE(Has(text, "restored"));
}

struct EndingRow {
    // Becomes the test's name suffix, so it must be unique and hold no spaces or punctuation.
    const char* name;
    SelfTunePhase phase;
    std::optional<SelfTuneStop> stop;
    bool restored;
    const char* says;
};

class SelfTuneReportEnding : public testing::TestWithParam<EndingRow> {};

TEST_P(SelfTuneReportEnding, SaysHowTheSessionEnded) {
    const EndingRow& row = GetParam();
    // Starts from the ended session and replaces just what decides the ending; the try, times and
    // saves stay in the summary.
    SelfTuneSummary summary = Ended();
    summary.phase = row.phase;
    summary.stop = row.stop;
    summary.restored = row.restored;
    const std::string text = ReportText(ReportOf(Settings(), summary));
    EXPECT_TRUE(Has(text, row.says)) << text;
    // Compared with the flag, so the sentence must also be absent when nothing was restored, as
    // after the lost link.
    EXPECT_EQ(Has(text, "The values in force before were restored."), row.restored) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SelfTuneReportEnding,
    testing::Values(EndingRow{"Running", SelfTunePhase::Try, std::nullopt, false,
                              "Still running: TRY."},
                    EndingRow{"TooHot", SelfTunePhase::Aborted, SelfTuneStop::TooHot, true,
                              "Aborted: above the highest temperature allowed."},
                    EndingRow{"WindowClosed", SelfTunePhase::Aborted, SelfTuneStop::WindowClosed,
                              true, "Aborted: the session window was closed."},
                    EndingRow{"LinkLost", SelfTunePhase::Aborted, SelfTuneStop::LinkLost, false,
                              "Aborted: the link was lost."},
                    EndingRow{"Declined", SelfTunePhase::Aborted, SelfTuneStop::Declined, true,
                              "Aborted: the operator declined the suggestions."}),
    [](const testing::TestParamInfo<EndingRow>& info) { return std::string(info.param.name); });

TEST(SelfTuneReportText, ARunningSessionHasNoTimeTakenYetAndNoGainsInForce) {
    SelfTuneSummary summary = Ended();
    summary.phase = SelfTunePhase::Step;
    // Zero stands for no gains in force yet.
    summary.gainsInForceSeconds = 0;
    const std::string text = ReportText(ReportOf(Settings(), summary));
    // The summary still holds 100 and 820 as start and end, yet no 12.0 min may appear. The full
    // stop right after "min" also checks that the "from the first save" part is left out.
    EXPECT_TRUE(Has(text, "Time taken: 0.0 min.")) << text;
}

TEST(SelfTuneReportText, NumbersKeepTheirPointInADecimalCommaLocale) {
    // A null return means the locale isn't installed and leaves the current one unchanged, so
    // skipping here needs no reset.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
    const std::string text = ReportText(ReportOf(Settings(), Ended()));
    // The locale holds for the whole process, so it is put back before the check and doesn't reach
    // later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(Has(text, "12.0 min")) << text;
}

}  // namespace
}  // namespace pidterm::test
