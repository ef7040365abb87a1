#include "LawReading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "OvenFit.h"

namespace pidterm {

namespace {

// A constituent inside this share of its limit is taken as unclipped.
constexpr double kInsideLimit = 0.98;
constexpr std::size_t kLeastSamples = 10;
constexpr double kMostScaleError = kMostLawScaleError;
constexpr double kLeastRSquared = 0.7;
// The regulator reports whole counts: a law that leaves no more than their rounding (a change of
// I is the difference of two roundings) holds whatever share of a small variation that is.
constexpr double kRoundingResidual = 1.0;
// The integral's change is read over spans of up to this many samples: the regulator reports it
// in whole counts, and near the set point it moves by less than one a sample, so that a sample's
// change is mostly rounding. Over a span the rounding (half a count at either end) stays as it
// is while the change grows, and the regulator's own steps between the samples average out.
constexpr std::size_t kIntegralSpan = 25;
// Spans, at least, for the integral's scale.
constexpr std::size_t kLeastSpans = 5;

// A limit of 0 holds its constituent at 0: nothing of its law shows.
bool Inside(double value, double limit) {
    return std::abs(value) < kInsideLimit * std::abs(limit);
}

// Least squares through the origin, y = scale x. `byRSquared`: a law that explains less than
// kLeastRSquared of the variation, and leaves more than the counts' rounding, is not used either
// (P and D, read a sample at a time); else the scale's own uncertainty alone judges it.
LawFit FitThroughOrigin(const std::vector<double>& x, const std::vector<double>& y,
                        std::size_t least = kLeastSamples, bool byRSquared = true) {
    LawFit fit;
    fit.samples = x.size();
    if (fit.samples < least) {
        fit.problem = "too few samples inside its limits";
        return fit;
    }
    double sxx = 0, sxy = 0, sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
        sy += y[i];
    }
    if (!std::isfinite(sxx) || !std::isfinite(sxy) || !std::isfinite(sy)) {
        fit.problem = "its values are too large to be a regulator's";
        return fit;
    }
    if (!(sxx > 0)) {
        fit.problem = "its gain or its error was 0 throughout";
        return fit;
    }
    fit.scale = sxy / sxx;
    if (fit.scale == 0) {
        fit.problem = "it was 0 throughout";
        return fit;
    }
    const double mean = sy / static_cast<double>(y.size());
    double left = 0, spread = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        left += (y[i] - fit.scale * x[i]) * (y[i] - fit.scale * x[i]);
        spread += (y[i] - mean) * (y[i] - mean);
    }
    const double m = static_cast<double>(x.size());
    fit.residual = std::sqrt(left / m);
    fit.rSquared = spread > 0 ? 1 - left / spread : 0;
    fit.scaleError = std::sqrt(left / (m - 1) / sxx) / std::abs(fit.scale);
    const bool byItsLaw = fit.scale > 0 && !(byRSquared && fit.rSquared < kLeastRSquared &&
                                             fit.residual > kRoundingResidual);
    fit.coarseScale =
        byItsLaw && fit.scaleError > kMostScaleError && fit.scaleError <= kMostCoarseLawScaleError;
    if (!byItsLaw || !(fit.scaleError <= kMostScaleError)) {
        char text[120];
        std::snprintf(text, sizeof text, "does not follow its law (R² %.2f, scale ±%.0f %%)",
                      fit.rSquared, 100 * std::min(fit.scaleError, 9.99));
        fit.problem = text;
    }
    return fit;
}

std::string Contradiction(const RunSamples& run) {
    std::size_t outside = 0, holding = 0;
    for (std::size_t k = 0; k < run.Size(); ++k) {
        if (std::abs(run.Error(k)) <= run.SettingsAt(k).range) continue;
        ++outside;
        if (run.integral[k] != 0) ++holding;
    }
    if (outside >= 5 && holding * 10 > outside)
        return "the integral was not 0 outside the regulation range in " + std::to_string(holding) +
               " of " + std::to_string(outside) + " samples";
    return {};
}

}  // namespace

double OutputAt(const RunSamples& run, std::size_t k, bool rangeLaw) {
    const RegulatorSettings& s = run.SettingsAt(k);
    const double e = run.Error(k);
    if (rangeLaw && std::abs(e) > s.range) return e > 0 ? s.fullOutput : 0;
    const double sum = run.proportional[k] + run.integral[k] + run.differential[k];
    return std::clamp(sum, 0.0, s.fullOutput);
}

namespace {

// The integral's change over spans of unbroken pairs (kIntegralSpan), against its law's
// regressor summed over the same pairs.
class IntegralSpans {
public:
    void Add(double regressor, double before, double after) {
        if (m_pairs == 0) m_start = before;
        m_x += regressor;
        m_end = after;
        if (++m_pairs == kIntegralSpan) End();
    }

    // Closes the span under way (a pair that is not read breaks it).
    void End() {
        if (m_pairs == 0) return;
        x.push_back(m_x);
        y.push_back(m_end - m_start);
        pairs += m_pairs;
        m_pairs = 0;
        m_x = 0;
    }

    std::vector<double> x;
    std::vector<double> y;
    std::size_t pairs = 0;

private:
    std::size_t m_pairs = 0;
    double m_x = 0;
    double m_start = 0;
    double m_end = 0;
};

}  // namespace

namespace {

// Within this many times the readings' noise of the range's edge, the regulator's own readings
// fall on either side of it from one loop to the next.
constexpr double kEdgeNoise = 3;

bool Outside(const RunSamples& run, std::size_t k) {
    return std::abs(run.Error(k)) > run.SettingsAt(k).range;
}

}  // namespace

bool NearRangeEdge(double error, double range, double noise) {
    return std::abs(std::abs(error) - range) <= kEdgeNoise * noise;
}

bool EdgeOfRange(const RunSamples& run, std::size_t k, double noise) {
    if (k + 1 >= run.Size()) return false;
    if (NearRangeEdge(run.Error(k), run.SettingsAt(k).range, noise) ||
        NearRangeEdge(run.Error(k + 1), run.SettingsAt(k + 1).range, noise))
        return true;
    // Both inside, and the integral cleared between them: the regulator was outside in between.
    return !Outside(run, k) && !Outside(run, k + 1) && run.integral[k] != 0 &&
           run.integral[k + 1] == 0;
}

LawReading ReadLaw(const RunSamples& run) {
    const double period = MedianPeriod(run);
    const double noise = ReadingNoise(run.temperature);
    std::vector<double> px, py, dx, dy;
    IntegralSpans spans;
    for (std::size_t k = 0; k < run.Size(); ++k) {
        const RegulatorSettings& s = run.SettingsAt(k);
        if (!(s.fullOutput > 0)) continue;  // read before the regulator's values were
        const double e = run.Error(k);
        if (Inside(run.proportional[k], s.propLimit)) {
            px.push_back(s.propGain * e);
            py.push_back(run.proportional[k]);
        }
        if (k == 0 || run.settingsIndex[k] != run.settingsIndex[k - 1] ||
            !Unbroken(run, k, period)) {
            spans.End();
            continue;
        }
        const double dt = run.seconds[k] - run.seconds[k - 1];
        const double before = run.Error(k - 1);
        if (Inside(run.differential[k], s.deriLimit)) {
            dx.push_back(s.deriGain * (e - before) / dt);
            dy.push_back(run.differential[k]);
        }
        const bool inRange = std::abs(e) <= s.range && std::abs(before) <= s.range;
        // Outside the range the integral is cleared by the range law and runs by the other: only
        // pairs inside it, where both agree, are read; not those at its edge, where it may have
        // been cleared between the samples.
        if (inRange && Inside(run.integral[k], s.intlLimit) &&
            Inside(run.integral[k - 1], s.intlLimit) && !EdgeOfRange(run, k - 1, noise))
            spans.Add(s.intlGain * e * dt, run.integral[k - 1], run.integral[k]);
        else
            spans.End();
    }
    spans.End();
    LawReading law;
    law.proportional = FitThroughOrigin(px, py);
    law.integral = FitThroughOrigin(spans.x, spans.y, kLeastSpans, false);
    law.integral.samples = spans.pairs;
    law.differential = FitThroughOrigin(dx, dy);
    law.contradiction = Contradiction(run);
    law.rangeLaw = law.contradiction.empty();
    return law;
}

}  // namespace pidterm
