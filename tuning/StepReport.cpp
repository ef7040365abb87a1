/*
 * Words one step report in two forms: StepReportLines gives short lines for a box, StepReportText
 * a full text with a line on how the step ended. Both stop early when there is no start value, and
 * both replace rise, overshoot and settling with a single remark when the step is too small to
 * measure. The helpers above them turn missing figures into words and add a note where a figure
 * spans a long gap in sampling.
 */
#include "StepReport.h"

#include "FigureText.h"

namespace pidterm {

namespace {

// `otherwise` is the wording for a missing figure, so each caller can say what its absence means,
// such as "not reached" or "not settled".
std::string Seconds(const std::optional<double>& seconds, const char* otherwise) {
    return seconds ? FixedText(*seconds, 1) + " s" : otherwise;
}

// Said when a figure was read across more than a few ticks without samples.
std::string GapNote(double gap, const char* how) {
    // A gap exactly at the limit gets no note. `how` brings its own punctuation: ", estimated" and
    // a gap of 3 give ", estimated across 3.0 s without samples".
    if (gap <= kUnsampledGap) return "";
    return std::string(how) + " across " + FixedText(gap, 1) + " s without samples";
}

std::string OvershootLines(const StepReport& r) {
    if (!r.overshoot) return "Overshoot: none beyond the noise\nPeak time: none\n";
    std::string line = "Overshoot: " + FixedText(*r.overshoot, 2);
    // The percentage is optional on its own, so an overshoot can be shown without one.
    if (r.overshootPercent) line += " (" + FixedText(*r.overshootPercent, 1) + " % of the step)";
    return line + "\nPeak time: " + Seconds(r.peakTime, "none") + GapNote(r.peakGap, ",") + "\n";
}

std::string SettlingLine(const StepReport& r) {
    std::string line = "Settling time (within +/-" + FixedText(r.band, 2);
    if (r.onMean) line += ", on the " + FixedText(r.smoothing, 0) + " s mean";
    line += "): " + Seconds(r.settlingTime, "not settled");
    // Without a settling time the gap would qualify nothing, so "not settled" stands alone.
    if (r.settlingTime) line += GapNote(r.settlingGap, ",");
    return line + "\n";
}

std::string TooSmallLine(const StepReport& r) {
    // The size is taken without its sign, so a step down is compared like a step up: -0.3 against
    // a band of 0.5 is within the band. When band and noise both cover the step, the band is
    // named.
    const double size = r.Step() < 0 ? -r.Step() : r.Step();
    const std::string within = size <= r.band
                                   ? "the settling band (+/-" + FixedText(r.band, 2) + ")"
                                   : "the noise (+/-" + FixedText(r.noise, 2) + ")";
    return "Step too small to measure: within " + within + "\n";
}

std::string SteadyStateLine(const StepReport& r) {
    if (!r.steadyState) return "Steady-state error: no samples yet\n";
    const TimeWindowStats::Figures& f = *r.steadyState;
    // The error is the set point minus the value, so a mean of 0.50 puts the signal 0.50 below its
    // target on average.
    return "Steady-state error (set point - value, last " + FixedText(f.seconds, 1) +
           " s): " + FixedText(f.mean, 2) + ", spread " + FixedText(f.deviation, 2) +
           " (standard deviation), from " + FixedText(f.min, 2) + " to " + FixedText(f.max, 2) +
           "\n";
}

std::string EndLine(const StepReport& r) {
    const std::string after = FixedText(r.elapsed, 1) + " s";
    // Running only leaves the switch, and the return below it words that case.
    switch (r.end) {
        case StepReport::End::NextChange:
            return "Ended by the next set point change after " + after + "\n";
        case StepReport::End::Running:
            break;
    }
    return "Running for " + after + " (" + std::to_string(r.samples) + " samples)\n";
}

// The box's notes, shorter than the text's.
std::string Unsampled(double gap) {
    if (gap <= kUnsampledGap) return "";
    return " (across " + FixedText(gap, 1) + " s unsampled)";
}

std::string Plus(double value) {
    return SignedFixedText(value, 2);
}

}  // namespace

std::vector<std::string> StepReportLines(const StepReport& r) {
    // Without a start value there is no step to measure, so this is the sole line.
    if (!r.startValue) return {"No samples yet"};
    std::vector<std::string> lines;
    if (r.TooSmall()) {
        const double size = r.Step() < 0 ? -r.Step() : r.Step();
        // The same choice as in TooSmallLine, so box and text name the same limit.
        const double within = size <= r.band ? r.band : r.noise;
        lines.push_back("Too small to measure: " + Plus(r.Step()) + " within \u00b1" +
                        FixedText(within, 2));
    } else {
        lines.push_back("Rise 10\u201390 %: " + Seconds(r.riseTime, "not reached") +
                        (r.riseTime ? Unsampled(r.riseGap) : ""));
        if (r.overshoot) {
            lines.push_back(
                "Overshoot: " + FixedText(*r.overshoot, 2) +
                (r.overshootPercent ? " (" + FixedText(*r.overshootPercent, 1) + " %)" : ""));
            lines.push_back("Peak: " + Seconds(r.peakTime, "none") + Unsampled(r.peakGap));
        } else {
            // Shows the noise, so the reader can see what size of overshoot would go unreported.
            lines.push_back("Overshoot: none (noise \u00b1" + FixedText(r.noise, 2) + ")");
            lines.push_back("Peak: none");
        }
        std::string settling = "Settling \u00b1" + FixedText(r.band, 2);
        if (r.onMean) settling += ", on the " + FixedText(r.smoothing, 0) + " s mean";
        settling += ": " + Seconds(r.settlingTime, "not settled");
        if (r.settlingTime) settling += Unsampled(r.settlingGap);
        lines.push_back(settling);
    }
    // The box drops this line when there is no steady state, while the text says that there are no
    // samples yet.
    if (r.steadyState) {
        lines.push_back("Error: " + FixedText(r.steadyState->mean, 2) + " \u00b1 " +
                        FixedText(r.steadyState->deviation, 2));
    }
    return lines;
}

std::string StepReportText(const StepReport& r) {
    std::string text = "Set point change at sample " + std::to_string(r.changeSample) + ": " +
                       FixedText(r.setPointFrom, 2) + " -> " + FixedText(r.setPointTo, 2) + " (" +
                       SignedFixedText(r.SetPointStep(), 2) + ")\n";
    // The early returns still add EndLine, so the text closes with how long the step ran, whatever
    // could be measured.
    if (!r.startValue) return text + "No samples yet\n" + EndLine(r);
    text += "Start value: " + FixedText(*r.startValue, 2) + ", step " +
            SignedFixedText(r.Step(), 2) + "\n";
    text += "Noise: +/-" + FixedText(r.noise, 2) +
            " (three standard deviations, from the sample-to-sample changes)\n";
    // The steady-state error does not depend on the size of the step, so it is kept here.
    if (r.TooSmall()) return text + TooSmallLine(r) + SteadyStateLine(r) + EndLine(r);
    text += "Rise time (10 % to 90 % of the step): " + Seconds(r.riseTime, "not reached");
    // The line break comes after the note, at the start of the next append, so that the note stays
    // on the rise time's line.
    if (r.riseTime) text += GapNote(r.riseGap, ", estimated");
    text += "\n" + OvershootLines(r) + SettlingLine(r);
    text += SteadyStateLine(r);
    return text + EndLine(r);
}

}  // namespace pidterm
