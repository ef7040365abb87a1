#include "StepReport.h"

#include "FigureText.h"

namespace pidterm {

namespace {

std::string Seconds(const std::optional<double>& seconds, const char* otherwise) {
    return seconds ? FixedText(*seconds, 1) + " s" : otherwise;
}

// Said when a crossing was read across more than a few ticks without samples.
std::string RiseGapNote(const StepReport& r) {
    constexpr double kNoted = 1.0;
    if (!r.riseTime || r.riseGap <= kNoted) return "";
    return ", estimated across " + FixedText(r.riseGap, 1) + " s without samples";
}

std::string OvershootLine(const StepReport& r) {
    std::string line = "Overshoot: " + FixedText(r.overshoot, 2);
    if (r.overshootPercent) line += " (" + FixedText(*r.overshootPercent, 1) + " % of the step)";
    return line + "\n";
}

std::string SteadyStateLine(const StepReport& r) {
    if (!r.steadyState) return "Steady-state error: no samples yet\n";
    const TimeWindowStats::Figures& f = *r.steadyState;
    return "Steady-state error (set point - value, last " + FixedText(f.seconds, 1) +
           " s): " + FixedText(f.mean, 2) + ", spread " + FixedText(f.deviation, 2) +
           " (standard deviation), from " + FixedText(f.min, 2) + " to " + FixedText(f.max, 2) +
           "\n";
}

std::string EndLine(const StepReport& r) {
    const std::string after = FixedText(r.elapsed, 1) + " s";
    switch (r.end) {
        case StepReport::End::NextChange:
            return "Ended by the next set point change after " + after + "\n";
        case StepReport::End::Running:
            break;
    }
    return "Running for " + after + " (" + std::to_string(r.samples) + " samples)\n";
}

}  // namespace

std::string StepReportText(const StepReport& r) {
    std::string text = "Set point change at sample " + std::to_string(r.changeSample) + ": " +
                       FixedText(r.setPointFrom, 2) + " -> " + FixedText(r.setPointTo, 2) + " (" +
                       SignedFixedText(r.SetPointStep(), 2) + ")\n";
    if (!r.startValue) return text + "No samples yet\n" + EndLine(r);
    text += "Start value: " + FixedText(*r.startValue, 2) + ", step " +
            SignedFixedText(r.Step(), 2) + "\n";
    text += "Rise time (10 % to 90 % of the step): " + Seconds(r.riseTime, "not reached") +
            RiseGapNote(r) + "\n";
    text += OvershootLine(r);
    text += "Peak time: " + Seconds(r.peakTime, "no overshoot") + "\n";
    text += "Settling time (within +/-" + FixedText(r.band, 2) +
            "): " + Seconds(r.settlingTime, "not settled") + "\n";
    text += SteadyStateLine(r);
    return text + EndLine(r);
}

}  // namespace pidterm
