// The texts of the pause and SAVE markers.

#include <gtest/gtest.h>

#include "MarkerLabelText.h"

namespace pidterm {
namespace {

// Checks the pause text at its rounding and unit limits, then the SAVE text for pairs of parameter
// sets that Params builds. Seconds are rounded before they are split into units, so 59.5 becomes 1
// min, and a part that is zero is left out.
TEST(MarkerLabelText, SaysHowLongAPauseWas) {
    const struct {
        double seconds;
        const char* label;
    } rows[] = {
        {0.2, "paused < 1 s"},        {0.5, "paused 1 s"},    {14.4, "paused 14 s"},
        {59.4, "paused 59 s"},        {59.5, "paused 1 min"}, {134, "paused 2 min 14 s"},
        {3599, "paused 59 min 59 s"}, {3600, "paused 1 h"},   {3900, "paused 1 h 5 min"},
        {90000, "paused 25 h"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PauseLabel(row.seconds), row.label) << row.seconds;
}

// Starts from nine fixed texts and replaces three by their ParamField index, so two sets differ
// only in what a test varies.
ParamTexts Params(std::string t, std::string pg, std::string rr) {
    ParamTexts texts = {"60", "10", "2", "1", "100", "50", "20", "5", "255"};
    texts[static_cast<std::size_t>(ParamField::T)] = std::move(t);
    texts[static_cast<std::size_t>(ParamField::PG)] = std::move(pg);
    texts[static_cast<std::size_t>(ParamField::RR)] = std::move(rr);
    return texts;
}

TEST(MarkerLabelText, NamesTheValuesASaveChangedInSaveOrder) {
    EXPECT_EQ(SaveLabel(Params("60", "10", "5"), Params("80", "10", "5")), "SET_T 60 → 80");
    // The regulation range is saved second, before the gains.
    EXPECT_EQ(SaveLabel(Params("60", "10", "5"), Params("60", "12", "3")), "RR 5 → 3, PG 10 → 12");
    // A cleared field still counts as a change and is written as (empty).
    EXPECT_EQ(SaveLabel(Params("60", "10", "5"), Params("", "10", "5")), "SET_T 60 → (empty)");
    EXPECT_EQ(SaveLabel(Params("60", "10", "5"), Params("60", "10", "5")), "SAVE, nothing changed");
}

}  // namespace
}  // namespace pidterm
