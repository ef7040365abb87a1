/*
 * Renders a finished tuning analysis as lines of text. AnalysisText writes the step, then the law
 * and the model through LawText and ModelText, and ends there when the analysis carries a refusal.
 * Otherwise a table follows, with a row per suggestion and a last one for the measured response;
 * FiguresLine lays out both kinds, so they compare column by column.
 */
#include "AnalysisText.h"

#include <optional>

#include "FigureText.h"

namespace pidterm {

namespace {

std::string LawLine(const char* what, const LawFit& fit) {
    std::string line = std::string("  ") + what;
    // A fit given up before a scale came out keeps scale 0 even where samples were counted, so
    // only its problem is shown. A scale that was found but rejected keeps its figures, with the
    // problem after them.
    if (fit.samples == 0 || fit.scale == 0) return line + ": not read, " + fit.problem + "\n";
    line += ": scale " + FixedText(fit.scale, 3) + " (R² " + FixedText(fit.rSquared, 3) + ", ±" +
            FixedText(100 * fit.scaleError, 1) + " %, " + std::to_string(fit.samples) + " samples)";
    if (!fit.Usable()) line += ": not used, " + fit.problem;
    return line + "\n";
}

std::string Figure(const std::optional<double>& value, const char* unit, const char* none) {
    return value ? FixedText(*value, 1) + unit : none;
}

// The extra space comes even when the text fills its column, so a wide one shifts the rest of the
// row instead of running into it. Width counts bytes: "12.5 s" at width 10 takes 11.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + " ";
}

// The last column is not padded, and the row ends in the newline that AnalysisText counts on when
// it inserts a remark.
std::string FiguresLine(const std::string& name, const std::string& pg, const std::string& ig,
                        const std::string& dg, const StepReport& r) {
    return "  " + Padded(name, 16) + Padded(pg, 9) + Padded(ig, 9) + Padded(dg, 9) +
           Padded(Figure(r.riseTime, " s", "-"), 10) +
           Padded(Figure(r.overshootPercent, " %", "-"), 10) +
           Figure(r.settlingTime, " s", "not settled") + "\n";
}

std::string ModelLines(const OvenFit& fit) {
    const ModelFit& m = fit.Chosen();
    std::string text = fit.twoLags ? "Oven: two lags and a dead time (fits clearly better than one "
                                     "lag, which leaves " +
                                         FixedText(fit.firstOrder.residual, 2) + " degrees)\n"
                                   : "Oven: first order plus dead time\n";
    text += "  K = " + FixedText(m.model.gain, 5) + " degrees per output unit\n";
    text += "  T = " + FixedText(m.model.lag, 1) + " s\n";
    if (fit.twoLags) text += "  T2 = " + FixedText(m.model.secondLag, 1) + " s\n";
    text += "  L = " + FixedText(m.model.deadTime, 1) + " s\n";
    text += "  ambient = " + FixedText(m.model.ambient, 1) + " degrees\n";
    text += "  fit: " + FixedText(m.residual, 3) +
            " degrees left (root mean square) against a noise of " + FixedText(fit.noise, 3) + "\n";
    return text;
}

}  // namespace

std::string LawText(const TuningAnalysis& a) {
    std::string text =
        "Regulator law (the output is P + I + D clamped to 0.." +
        FixedText(a.settings.fullOutput, 0) +
        (a.law.rangeLaw ? " inside the regulation range, fully on below it and off above it"
                        : " everywhere") +
        "):\n";
    text += LawLine("P = scale x Prop_Gain x e", a.law.proportional);
    text += LawLine("change of I = scale x Intl_Gain x e dt", a.law.integral);
    text += LawLine("D = scale x Deri_Gain x de/dt", a.law.differential);
    return text;
}

std::string ModelText(const TuningAnalysis& a) {
    // Without a positive first-order lag the model lines are left out; the notes and the refusal
    // still follow.
    std::string text = a.fit.firstOrder.model.lag > 0 ? ModelLines(a.fit) : std::string();
    for (const std::string& note : a.notes)
        text += "Note: " + note + "\n";
    if (!a.refusal.empty()) text += "No gains: " + a.refusal + "\n";
    return text;
}

std::string AnalysisText(const TuningAnalysis& a) {
    std::string text = "Step: " + FixedText(a.step.from, 2) + " -> " + FixedText(a.step.to, 2) +
                       ", " + std::to_string(a.step.end - a.step.change) + " samples\n";
    text += LawText(a) + ModelText(a);
    // ModelText has already given the reason.
    if (!a.refusal.empty()) return text;
    text += "Suggestions (predicted):\n";
    // These widths repeat those in FiguresLine: changed on one side alone, the headings no longer
    // stand over their columns.
    text += "  " + Padded("rule", 16) + Padded("Prop_Gain", 9) + Padded("Intl_Gain", 9) +
            Padded("Deri_Gain", 9) + Padded("rise", 10) + Padded("overshoot", 10) + "settling\n";
    for (const Suggestion& s : a.suggestions) {
        // A remark goes in one place before the end, ahead of the newline, to stay on its row.
        // Doubt about the whole analysis takes precedence over the row's own settling doubt.
        std::string line =
            FiguresLine(s.rule, s.propGain, s.intlGain, s.deriGain, s.prediction.report);
        // Each row carries the doubt: a row copied alone must not read as trusted.
        if (!a.doubt.empty())
            line.insert(line.size() - 1, "  (not trusted: see the note)");
        else if (!s.settlingDoubt.empty())
            line.insert(line.size() - 1, "  (settling not trusted: " + s.settlingDoubt + ")");
        text += line;
    }
    text += FiguresLine("measured", a.settings.propGainText, a.settings.intlGainText,
                        a.settings.deriGainText, a.measuredReport);
    return text;
}

}  // namespace pidterm
