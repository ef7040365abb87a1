/*
 * Turns a session's settings and summary into a report of finished text lines and tables, and that
 * report into one plain text. ReportOf makes the choices: which figures appear, with how many
 * decimals, and what is said when something is missing. ReportText does the layout alone and skips
 * a section or table that has no content. Neither keeps state between calls, so a report can be
 * made while the session still runs as well as after its end.
 */
#include "SelfTuneReport.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace pidterm {

namespace {

// With '.' whatever the program's locale: the report is read elsewhere.
std::string Fixed(double value, int decimals) {
    // An infinite or NaN figure reads like a missing one.
    if (!std::isfinite(value)) return "-";
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    // A value that would round to zero is replaced by 0.0, so that no "-0.0" appears: with one
    // decimal the limit is 0.05, and -0.04 prints as "0.0" while -0.06 prints as "-0.1".
    out << (std::fabs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value);
    return out.str();
}

// The unit is added to a present value alone, so a missing one is a bare "-".
std::string Optional(const std::optional<double>& value, int decimals, const char* unit) {
    return value ? Fixed(*value, decimals) + unit : "-";
}

std::string Minutes(double seconds) {
    return Fixed(seconds / 60, 1) + " min";
}

const char* GoalName(SelfTuneGoal goal) {
    switch (goal) {
        case SelfTuneGoal::NoOvershoot:
            return "No overshoot";
        case SelfTuneGoal::Overshoot5:
            return "At most 5 %";
        case SelfTuneGoal::FastestIn10:
            return "Fastest within 10 %";
    }
    // Reached by a value outside the enumeration; the switch has no default, which lets a compiler
    // warn when a new goal is not named here.
    return "";
}

const char* StopName(SelfTuneStop stop) {
    switch (stop) {
        case SelfTuneStop::Operator:
            return "stopped by the operator";
        case SelfTuneStop::WindowClosed:
            return "the session window was closed";
        case SelfTuneStop::Exit:
            return "the program was ended";
        case SelfTuneStop::TooHot:
            return "above the highest temperature allowed";
        case SelfTuneStop::TimeUp:
            return "the longest time passed";
        case SelfTuneStop::LinkLost:
            return "the link was lost";
        case SelfTuneStop::Refused:
            return "the regulator refused a value";
        case SelfTuneStop::Declined:
            return "the operator declined the suggestions";
        case SelfTuneStop::NoModel:
            return "no gains from the analysis";
    }
    return "";
}

// Empty lines are dropped, since the report sets its own spacing between sections.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Uses the first four texts of the read as the regulator gave them, without reformatting, so they
// can be compared with its display digit for digit.
std::string Values(const ParamsRead& read) {
    return "SET_T " + read[0] + ", PG " + read[1] + ", IG " + read[2] + ", DG " + read[3];
}

// Serves both the achieved and the predicted side of a try. The order must match the three figure
// columns in the headings of `tries`, because ReportOf pairs the two lists by index.
std::vector<std::string> Figures(const StepReport& report, double iae) {
    return {Optional(report.overshootPercent, 1, " %"), Optional(report.settlingTime, 0, " s"),
            Fixed(iae, 0)};
}

}  // namespace

SelfTuneReport ReportOf(const SelfTuneSettings& s, const SelfTuneSummary& summary) {
    // Any other phase counts as still running, which decides both the outcome line and the time
    // taken below.
    const bool over =
        summary.phase == SelfTunePhase::End || summary.phase == SelfTunePhase::Aborted;
    SelfTuneReport report;
    report.title = "Tuning session";
    report.settings = {
        "Goal: " + std::string(GoalName(s.goal)) + (s.tryGains ? ", the gains tried" : "") + ".",
        "Working temperature " + Fixed(s.working, 0) + " °C, step " + Fixed(s.step, 0) +
            " °C, highest allowed " + Fixed(s.highest, 1) + " °C, longest time " +
            Minutes(s.longestSeconds) + "."};

    if (!over)
        report.outcome.push_back("Still running: " + std::string(SelfTunePhaseName(summary.phase)) +
                                 ".");
    else if (summary.phase == SelfTunePhase::End)
        report.outcome.push_back("Ended.");
    else
        report.outcome.push_back(
            "Aborted: " + std::string(summary.stop ? StopName(*summary.stop) : "") + ".");
    if (!summary.text.empty()) report.outcome.push_back(Lines(summary.text).front());

    // Points into `summary`, which the caller holds for the whole call; nothing of it is kept in
    // the report but copied text.
    const TuningAnalysis* analysis = summary.analysis ? &*summary.analysis : nullptr;
    if (analysis == nullptr) {
        report.model.push_back("No model: the step was not analysed.");
    } else {
        report.model = Lines(ModelText(*analysis));
        const StepReport& m = analysis->measuredReport;
        report.measured.push_back("From " + Fixed(analysis->step.from, 1) + " to " +
                                  Fixed(analysis->step.to, 1) + " °C: rise " +
                                  Optional(m.riseTime, 0, " s") + ", overshoot " +
                                  Optional(m.overshootPercent, 1, " %") + ", settling " +
                                  Optional(m.settlingTime, 0, " s") + ".");
        report.predicted.headings = {"Rule", "PG", "IG", "DG", "Overshoot", "Settling"};
        // One row per suggestion, its cells in the order of the headings above; the gains are
        // already texts, and a prediction without a settling time shows "-".
        for (const Suggestion& row : analysis->suggestions)
            report.predicted.rows.push_back(
                {row.rule, row.propGain, row.intlGain, row.deriGain,
                 Optional(row.prediction.report.overshootPercent, 1, " %"),
                 Optional(row.prediction.report.settlingTime, 0, " s")});
    }

    report.gains = {
        "Before: " + Values(summary.before) + ".",
        "After (the regulator's last acknowledged): " + Values(summary.lastAcknowledged) + "."};
    if (summary.restored) report.gains.push_back("The values in force before were restored.");

    // Each figure as achieved, with its prediction beside it.
    report.tries.headings = {"Try",
                             "Gains",
                             "Step",
                             "Overshoot (predicted)",
                             "Settling (predicted)",
                             "IAE (predicted)",
                             "Judged"};
    for (std::size_t i = 0; i < summary.tries.size(); ++i) {
        const SelfTuneTry& t = summary.tries[i];
        std::vector<std::string> row = {
            std::to_string(i + 1), t.rule + " " + t.propGain + "/" + t.intlGain + "/" + t.deriGain,
            Fixed(t.from, 0) + " → " + Fixed(t.to, 0)};
        const std::vector<std::string> achieved = Figures(t.achieved, t.achievedIae);
        const std::vector<std::string> predicted = Figures(t.predicted, t.predictedIae);
        // Gives cells such as "4.2 % (3.8 %)", or "- (410 s)" when the try did not settle but the
        // model expected it to.
        for (std::size_t k = 0; k < achieved.size(); ++k)
            row.push_back(achieved[k] + " (" + predicted[k] + ")");
        // Whether the try finished is asked first: `met` and `miss` are not consulted for an
        // unfinished one.
        row.push_back(!t.done ? "not finished" : t.met ? "met" : "missed: " + t.miss);
        report.tries.rows.push_back(std::move(row));
    }

    // A running session has no end yet, so its start stands in and the time taken reads "0.0 min".
    const double end = over ? summary.endSeconds : summary.startSeconds;
    // A start at 100 s and an end at 1900 s give "30.0 min". The second part needs both of its
    // times above 0: a first save at 400 s and gains in force at 1600 s add "20.0 min". An end
    // before the start is shown as 0.
    report.cost.push_back("Time taken: " + Minutes(std::max(0.0, end - summary.startSeconds)) +
                          (summary.gainsInForceSeconds > 0 && summary.firstSaveSeconds > 0
                               ? ", from the first save to the gains in force " +
                                     Minutes(summary.gainsInForceSeconds - summary.firstSaveSeconds)
                               : "") +
                          ".");
    report.cost.push_back("Saves made: " + std::to_string(summary.savesMade) + " of " +
                          std::to_string(summary.savesAnnounced) + " announced.");
    return report;
}

namespace {

// Each section brings its own blank line in front, so leaving one out leaves no gap.
void Section(std::string& text, const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    text += std::string("\n") + heading + "\n";
    for (const std::string& line : lines)
        text += "  " + line + "\n";
}

// Columns as wide as their widest cell, counted in code points (the arrow and ° are UTF-8).
std::size_t Width(const std::string& cell) {
    // Counts the bytes that do not continue a character (those not of the form 10xxxxxx): "°C" is
    // three bytes but two wide, and "→" is three bytes but one wide. Counting bytes would push the
    // columns after such a cell out of line.
    return static_cast<std::size_t>(
        std::count_if(cell.begin(), cell.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void Table(std::string& text, const char* heading, const SelfTuneReportTable& table) {
    if (table.rows.empty()) return;
    // The headings set the number of columns: a cell beyond them is neither measured nor printed,
    // and a shorter row ends early.
    std::vector<std::size_t> widths(table.headings.size(), 0);
    const auto measure = [&widths](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Width(cells[i]));
    };
    measure(table.headings);
    // Headings and rows must all be measured before the first line is made. The padding is an
    // unsigned difference, widths[i] minus the cell's width, and stays at 0 or above because no
    // printed cell is wider than its column.
    for (const auto& row : table.rows)
        measure(row);
    const auto line = [&](const std::vector<std::string>& cells) {
        // With the space put before each cell this indents a row by two, as Section does its
        // lines, and leaves one space between columns.
        std::string out = " ";
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
            out += " " + cells[i] + std::string(widths[i] - Width(cells[i]), ' ');
        // The last column is padded like the others; the spaces at the end of the line are taken
        // off again.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out + "\n";
    };
    text += std::string("\n") + heading + "\n" + line(table.headings);
    for (const auto& row : table.rows)
        text += line(row);
}

}  // namespace

// The order here is the order on the page. When the step was not analysed, the measured step and
// the suggested gains are empty and vanish with their headings, while the model's section stays to
// say that there is none.
std::string ReportText(const SelfTuneReport& report) {
    std::string text = report.title + "\n";
    Section(text, "Settings", report.settings);
    Section(text, "Outcome", report.outcome);
    Section(text, "The oven's model", report.model);
    Section(text, "The measured step", report.measured);
    Table(text, "Suggested gains and their predicted step", report.predicted);
    Section(text, "Gains", report.gains);
    Table(text, "Tries: achieved against predicted", report.tries);
    Section(text, "Time and saves", report.cost);
    return text;
}

}  // namespace pidterm
