#include "OvenFit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "ForEachIndex.h"

namespace pidterm {

namespace {

// Samples on a uniform grid, the output as held over each period; `read` is 1 where the
// temperature was read and 0 where it was bridged across a pause (no data for the fit).
struct Series {
    std::vector<double> u;
    std::vector<double> y;
    std::vector<double> read;
    /// 1 where the output over the period is not known (its mean is fitted); empty for none.
    std::vector<double> unknown;
    double period = 0;
};

// Unknown outputs closer than this (seconds) join one stretch, whose mean output is one unknown;
// the first so many stretches are fitted, later ones taken as held (a regulator that keeps
// crossing the range's edge is not answering a step any more).
constexpr double kJoinedGap = 0.5;
constexpr std::size_t kMostStretches = 4;

// A stretch of periods whose output is not known, [begin, end).
struct Stretch {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The stretches of `s`'s unknown outputs, those within kJoinedGap joined, the first
// kMostStretches of them.
std::vector<Stretch> StretchesOf(const Series& s) {
    std::vector<Stretch> stretches;
    const auto joined = static_cast<std::size_t>(kJoinedGap / s.period);
    for (std::size_t j = 0; j < s.unknown.size(); ++j) {
        if (s.unknown[j] == 0) continue;
        if (!stretches.empty() && j <= stretches.back().end + joined)
            stretches.back().end = j + 1;
        else if (stretches.size() < kMostStretches)
            stretches.push_back({j, j + 1});
    }
    return stretches;
}

// The least-squares solution for one dead time and lag(s).
struct Trial {
    double meanSquare = std::numeric_limits<double>::infinity();
    double gain = 0;
    double ambient = 0;
    double lag = 0;
    double secondLag = 0;
    std::size_t delay = 0;
};

// Block means of `factor` samples: the coarse search runs on a few samples a second.
Series Decimate(const Series& fine, std::size_t factor) {
    Series coarse;
    coarse.period = fine.period * static_cast<double>(factor);
    for (std::size_t k = 0; k + factor <= fine.y.size(); k += factor) {
        double u = 0;
        double y = 0;
        double read = 1;
        double unknown = 0;
        for (std::size_t j = k; j < k + factor; ++j) {
            u += fine.u[j];
            y += fine.y[j];
            read = std::min(read, fine.read[j]);
            if (!fine.unknown.empty()) unknown = std::max(unknown, fine.unknown[j]);
        }
        coarse.u.push_back(u / static_cast<double>(factor));
        coarse.y.push_back(y / static_cast<double>(factor));
        coarse.read.push_back(read);
        if (!fine.unknown.empty()) coarse.unknown.push_back(unknown);
    }
    return coarse;
}

// The model's columns for one dead time and lag(s) (a second lag where `secondLag` > 0), each
// weighted by whether its sample was read: the constant, the lagged output, each lag's free
// response, and the answer to each of the first `pulses` stretches. `a` is resized to them;
// `p1` and `p2` are scratch.
template <typename Matrix>
void FillColumns(Matrix& a, const Series& s, const std::vector<Stretch>& stretches,
                 std::size_t pulses, std::size_t delay, double lag, double secondLag,
                 std::vector<double>& p1, std::vector<double>& p2) {
    const std::size_t m = s.y.size();
    const bool two = secondLag > 0;
    const double a1 = std::exp(-s.period / lag);
    const double a2 = two ? std::exp(-s.period / secondLag) : 0;
    const Eigen::Index base = two ? 4 : 3;
    a.resize(static_cast<Eigen::Index>(m), base + static_cast<Eigen::Index>(pulses));
    p1.assign(pulses, 0);
    p2.assign(pulses, 0);
    double x1 = 0, x2 = 0, f1 = 1, f2 = 1;
    for (std::size_t j = 0; j < m; ++j) {
        const auto row = static_cast<Eigen::Index>(j);
        const double w = s.read[j];
        a(row, 0) = w;
        a(row, 1) = w * (two ? x2 : x1);
        a(row, 2) = w * f1;
        if (two) a(row, 3) = w * f2;
        const std::size_t source = j >= delay ? j - delay : 0;
        for (std::size_t g = 0; g < pulses; ++g) {
            a(row, base + static_cast<Eigen::Index>(g)) = w * (two ? p2[g] : p1[g]);
            const double in = source >= stretches[g].begin && source < stretches[g].end ? 1 : 0;
            p1[g] = a1 * p1[g] + (1 - a1) * in;
            p2[g] = a2 * p2[g] + (1 - a2) * p1[g];
        }
        x1 = a1 * x1 + (1 - a1) * s.u[source];
        x2 = a2 * x2 + (1 - a2) * x1;
        f1 *= a1;
        f2 *= a2;
    }
}

// Solves y[k] = ambient + K x[k] + free response over every sample, where x is the output
// delayed by `delay` samples through unit-gain lag(s) started at 0, and the free response (c a^j
// per lag) is whatever state the oven had at the first sample. Before the first sample the
// output is taken as the first sample's (the oven's state then is free anyway): every dead time
// is judged on the same samples, so a long one cannot win by leaving the informative start out.
// Where the output over some periods is not known, each stretch of them gets a column of its
// own, the lags' answer to a unit output over it: its mean output is solved with the rest.
class Solver {
public:
    // The bridged samples' rows are zero, in the columns and in y alike.
    explicit Solver(const Series& series)
        : m_s(series),
          m_y(Eigen::Map<const Eigen::VectorXd>(series.y.data(),
                                                static_cast<Eigen::Index>(series.y.size()))
                  .cwiseProduct(Eigen::Map<const Eigen::VectorXd>(
                      series.read.data(), static_cast<Eigen::Index>(series.read.size())))),
          m_readCount(std::max(1.0, std::accumulate(series.read.begin(), series.read.end(), 0.0))),
          m_stretches(StretchesOf(series)) {}

    Trial Solve(std::size_t delay, double lag, double secondLag) {
        Trial trial;
        trial.delay = delay;
        trial.lag = lag;
        trial.secondLag = secondLag;
        if (delay + 8 > m_s.y.size()) return trial;
        const bool two = secondLag > 0;
        if (!m_stretches.empty()) return Fit(m_any, trial, two);
        if (two) return Fit(m_two, trial, true);
        return Fit(m_one, trial, false);
    }

private:
    // Columns: 1, the lagged output, the free response of each lag, each stretch's answer.
    template <int Columns>
    Trial Fit(Eigen::Matrix<double, Eigen::Dynamic, Columns>& a, Trial& trial, bool two) {
        const Eigen::Index base = two ? 4 : 3;
        const std::size_t pulses = Columns == Eigen::Dynamic ? m_stretches.size() : 0;
        const Eigen::Index columns = base + static_cast<Eigen::Index>(pulses);
        FillColumns(a, m_s, m_stretches, pulses, trial.delay, trial.lag, two ? trial.secondLag : 0,
                    m_p1, m_p2);
        const Eigen::VectorXd& y = m_y;
        // A few columns over thousands of rows: their Gram matrix by Eigen's product and its
        // LDLT solve are several times quicker than a QR of the rows, and the columns are far
        // from collinear once the lag is below the span (the search's upper end is checked).
        using Square = Eigen::Matrix<double, Columns, Columns>;
        using Column = Eigen::Matrix<double, Columns, 1>;
        const Square gram = a.transpose() * a;
        const Column ay = a.transpose() * y;
        // Solved on columns of unit length: the output's column is PWM_RES times the constant's
        // and more, which would square into a condition of 1e8 (PWM_RES 1000) to 1e14 (16 bits).
        Column unit = Column::Ones(columns);
        for (Eigen::Index j = 0; j < columns; ++j)
            if (gram(j, j) > 0) unit(j) = 1 / std::sqrt(gram(j, j));
        const Square scaled = unit.asDiagonal() * gram * unit.asDiagonal();
        const Column c = unit.asDiagonal() * scaled.ldlt().solve(unit.asDiagonal() * ay);
        trial.ambient = c(0);
        trial.gain = c(1);
        // An oven does not cool as it is heated: such a fit matched the wrong output change.
        if (!(trial.gain > 0)) return trial;
        const double left = y.squaredNorm() - 2 * c.dot(ay) + c.dot(gram * c);
        trial.meanSquare = std::max(left, 0.0) / m_readCount;
        return trial;
    }

    const Series& m_s;
    Eigen::VectorXd m_y;
    double m_readCount;
    std::vector<Stretch> m_stretches;
    Eigen::Matrix<double, Eigen::Dynamic, 3> m_one;
    Eigen::Matrix<double, Eigen::Dynamic, 4> m_two;
    Eigen::MatrixXd m_any;
    std::vector<double> m_p1;
    std::vector<double> m_p2;
};

// The model's columns for one dead time and lag(s), as the solver builds them.
Eigen::MatrixXd ColumnsOf(const Series& s, const std::vector<Stretch>& stretches, std::size_t delay,
                          double lag, double secondLag) {
    Eigen::MatrixXd a;
    std::vector<double> p1, p2;
    FillColumns(a, s, stretches, stretches.size(), delay, lag, secondLag, p1, p2);
    return a;
}

// The standard errors of K, T and L at the least squares of `t`: the Jacobian is the linear
// columns and the model's change with the lag (T and T2 scaled together) and with the dead time
// (a sample either side), the covariance the residual's mean square times its Gram matrix's
// inverse, solved on columns of unit length.
std::optional<FitUncertainty> UncertaintyOf(const Series& s, const Trial& t) {
    const std::vector<Stretch> stretches = StretchesOf(s);
    const Eigen::MatrixXd a = ColumnsOf(s, stretches, t.delay, t.lag, t.secondLag);
    const Eigen::Index n = a.cols();
    const double reads = std::accumulate(s.read.begin(), s.read.end(), 0.0);
    if (!(t.lag > 0) || t.delay + 1 >= s.y.size() || !(reads > static_cast<double>(n + 2)))
        return std::nullopt;
    const Eigen::VectorXd y =
        Eigen::Map<const Eigen::VectorXd>(s.y.data(), static_cast<Eigen::Index>(s.y.size()))
            .cwiseProduct(Eigen::Map<const Eigen::VectorXd>(
                s.read.data(), static_cast<Eigen::Index>(s.read.size())));
    const Eigen::VectorXd c = a.colPivHouseholderQr().solve(y);
    constexpr double kStep = 0.01;
    const double ratio = t.secondLag / t.lag;
    const auto model = [&](std::size_t delay, double lag) {
        return Eigen::VectorXd(ColumnsOf(s, stretches, delay, lag, ratio * lag) * c);
    };
    Eigen::MatrixXd j(a.rows(), n + 2);
    j.leftCols(n) = a;
    j.col(n) = (model(t.delay, t.lag * (1 + kStep)) - model(t.delay, t.lag * (1 - kStep))) /
               (2 * kStep * t.lag);
    // A sample either side; at no dead time, the one after.
    const std::size_t before = t.delay > 0 ? t.delay - 1 : 0;
    j.col(n + 1) = (model(t.delay + 1, t.lag) - model(before, t.lag)) /
                   (static_cast<double>(t.delay + 1 - before) * s.period);
    const double meanSquare = (y - a * c).squaredNorm() / (reads - static_cast<double>(n + 2));
    Eigen::VectorXd unit = Eigen::VectorXd::Ones(n + 2);
    const Eigen::MatrixXd gram = j.transpose() * j;
    for (Eigen::Index k = 0; k < n + 2; ++k)
        if (gram(k, k) > 0) unit(k) = 1 / std::sqrt(gram(k, k));
    const Eigen::MatrixXd scaled = unit.asDiagonal() * gram * unit.asDiagonal();
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(scaled);
    if (!lu.isInvertible()) return std::nullopt;
    const Eigen::MatrixXd covariance =
        meanSquare * (unit.asDiagonal() * lu.inverse() * unit.asDiagonal());
    if (!(std::abs(c(1)) > 0)) return std::nullopt;
    FitUncertainty u;
    u.gain = std::sqrt(std::max(0.0, covariance(1, 1))) / std::abs(c(1));
    u.lag = std::sqrt(std::max(0.0, covariance(n, n))) / t.lag;
    u.deadTime = std::sqrt(std::max(0.0, covariance(n + 1, n + 1)));
    return u;
}

constexpr double kGolden = 0.6180339887498949;

// The best lag for one dead time (and ratio of the second lag, 0 for none): the log-spaced grid
// first, then golden-section search between the best point's neighbours.
Trial SearchLag(Solver& solver, std::size_t delay, double ratio, double low, double high,
                int gridPoints, int iterations) {
    const auto at = [&](double logLag) {
        return solver.Solve(delay, std::exp(logLag), ratio * std::exp(logLag));
    };
    const double lo = std::log(low);
    const double hi = std::log(high);
    const double stride = (hi - lo) / (gridPoints - 1);
    Trial best;
    int bestIndex = 0;
    for (int i = 0; i < gridPoints; ++i) {
        const Trial trial = at(lo + stride * i);
        if (trial.meanSquare < best.meanSquare) {
            best = trial;
            bestIndex = i;
        }
    }
    double a = lo + stride * std::max(0, bestIndex - 1);
    double b = lo + stride * std::min(gridPoints - 1, bestIndex + 1);
    double c = b - kGolden * (b - a);
    double d = a + kGolden * (b - a);
    Trial tc = at(c);
    Trial td = at(d);
    for (int i = 0; i < iterations; ++i) {
        if (tc.meanSquare < td.meanSquare) {
            b = d;
            d = c;
            td = tc;
            c = b - kGolden * (b - a);
            tc = at(c);
        } else {
            a = c;
            c = d;
            tc = td;
            d = a + kGolden * (b - a);
            td = at(d);
        }
    }
    for (const Trial& t : {tc, td})
        if (t.meanSquare < best.meanSquare) best = t;
    return best;
}

struct Search {
    std::size_t firstDelay = 0;
    std::size_t lastDelay = 0;
    std::size_t delayStride = 1;
    double ratio = 0;
    double low = 0;
    double high = 0;
    int gridPoints = 16;
    int iterations = 14;
};

// Each dead time's lag is searched over the whole range for the first and, since the best lag
// moves little from one dead time to the next, within a factor of two of the previous best after.
Trial SearchDelays(Solver& solver, const Search& search) {
    Trial best;
    Trial previous;
    for (std::size_t d = search.firstDelay; d <= search.lastDelay; d += search.delayStride) {
        const bool warm = previous.lag > 0;
        const double low = warm ? std::max(search.low, previous.lag / 2) : search.low;
        const double high = warm ? std::min(search.high, previous.lag * 2) : search.high;
        const Trial trial = SearchLag(solver, d, search.ratio, low, high,
                                      warm ? 4 : search.gridPoints, warm ? 8 : search.iterations);
        if (trial.meanSquare < best.meanSquare) best = trial;
        if (trial.lag > 0 && std::isfinite(trial.meanSquare)) previous = trial;
    }
    return best;
}

ModelFit ToModel(const Trial& trial, double period) {
    ModelFit fit;
    fit.model.gain = trial.gain;
    fit.model.lag = trial.lag;
    fit.model.secondLag = trial.secondLag;
    fit.model.deadTime = static_cast<double>(trial.delay) * period;
    fit.model.ambient = trial.ambient;
    fit.residual = std::sqrt(trial.meanSquare);
    return fit;
}

// The coarse search's best, again at full resolution around it.
Trial Refine(Solver& fine, const Trial& coarse, std::size_t factor, std::size_t maxDelay,
             double ratio) {
    Search search;
    search.firstDelay = coarse.delay * factor > factor ? coarse.delay * factor - factor : 0;
    search.lastDelay = std::min(maxDelay, coarse.delay * factor + factor);
    search.ratio = ratio;
    search.low = coarse.lag / 1.6;
    search.high = coarse.lag * 1.6;
    search.gridPoints = 3;
    search.iterations = 10;
    return SearchDelays(fine, search);
}

ModelFit FitTwoLags(const Series& fine, const Series& coarse, std::size_t factor,
                    const Trial& first, std::size_t maxDelay, double high) {
    // Each ratio's search is independent: on threads, each with a solver of its own, the best
    // taken in the ratios' order (the same fit however they ran).
    constexpr std::array<double, 6> kRatios{0.05, 0.1, 0.2, 0.35, 0.5, 0.75};
    std::array<Trial, kRatios.size()> trials;
    ForEachIndex(kRatios.size(), [&](std::size_t i) {
        Solver solver(coarse);
        Search search;
        search.lastDelay = first.delay;
        search.delayStride = std::max<std::size_t>(1, first.delay / 6);
        search.ratio = kRatios[i];
        search.low = coarse.period;
        search.high = high;
        search.gridPoints = 12;
        search.iterations = 10;
        trials[i] = SearchDelays(solver, search);
    });
    Trial best;
    double bestRatio = 0;
    for (std::size_t i = 0; i < kRatios.size(); ++i)
        if (trials[i].meanSquare < best.meanSquare) {
            best = trials[i];
            bestRatio = kRatios[i];
        }
    Solver fineSolver(fine);
    const Trial refined = Refine(fineSolver, best, factor, maxDelay, bestRatio);
    ModelFit fit = ToModel(refined, fine.period);
    fit.uncertainty = UncertaintyOf(fine, refined);
    return fit;
}

std::string Verdict(const OvenFit& fit, const Series& s, double high) {
    const auto [uMin, uMax] = std::minmax_element(s.u.begin(), s.u.end());
    if (*uMax - *uMin <= 0) return "the output did not change: there is nothing to identify";
    const ModelFit& chosen = fit.Chosen();
    if (!(chosen.model.gain > 0))
        return "the temperature did not rise with the output (gain not positive)";
    if (chosen.model.lag >= high * 0.99)
        return "the step is too short to tell the oven's time constant";
    const auto [yMin, yMax] = std::minmax_element(s.y.begin(), s.y.end());
    const double allowed = 3 * fit.noise + 0.01 * (*yMax - *yMin);
    if (chosen.residual > allowed) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the model leaves %.2f degrees unexplained against a noise of %.2f",
                      chosen.residual, fit.noise);
        return text;
    }
    return {};
}

// The output over each run of unknown periods made even, its mean: what each of them held is a
// draw of the regulator's switching at one of its loops, and as it was held it would shape the
// lags' answer at random; the run's mean output is what the fit solves.
void EvenUnknownOutputs(Series& s) {
    for (std::size_t j = 0; j < s.unknown.size();) {
        if (s.unknown[j] == 0) {
            ++j;
            continue;
        }
        std::size_t end = j;
        double sum = 0;
        for (; end < s.unknown.size() && s.unknown[end] != 0; ++end)
            sum += s.u[end];
        std::fill(s.u.begin() + static_cast<std::ptrdiff_t>(j),
                  s.u.begin() + static_cast<std::ptrdiff_t>(end),
                  sum / static_cast<double>(end - j));
        j = end;
    }
}

}  // namespace

double ReadingNoise(std::span<const double> values) {
    if (values.size() < 3) return 0;
    double sum = 0;
    for (std::size_t k = 1; k + 1 < values.size(); ++k) {
        const double second = values[k + 1] - 2 * values[k] + values[k - 1];
        sum += second * second;
    }
    return std::sqrt(sum / static_cast<double>(values.size() - 2) / 6);
}

OvenFit FitOven(std::span<const double> output, std::span<const double> temperature, double period,
                const OvenFitOptions& options, std::span<const std::uint8_t> bridged,
                std::span<const std::uint8_t> unknownOutput) {
    Series fine{
        {output.begin(), output.end()}, {temperature.begin(), temperature.end()}, {}, {}, period};
    fine.read.assign(fine.y.size(), 1.0);
    for (std::size_t k = 0; k < std::min(bridged.size(), fine.read.size()); ++k)
        if (bridged[k] != 0) fine.read[k] = 0;
    OvenFit fit;
    if (std::any_of(unknownOutput.begin(), unknownOutput.end(), [](auto u) { return u != 0; })) {
        fine.unknown.assign(fine.y.size(), 0.0);
        for (std::size_t k = 0; k < std::min(unknownOutput.size(), fine.unknown.size()); ++k)
            if (unknownOutput[k] != 0) fine.unknown[k] = 1;
        // Beyond the stretches fitted, the output is taken as held after all.
        std::vector<double> fitted(fine.unknown.size(), 0.0);
        if (period > 0)
            for (const Stretch& stretch : StretchesOf(fine))
                for (std::size_t k = stretch.begin; k < stretch.end; ++k)
                    fitted[k] = fine.unknown[k];
        fine.unknown = std::move(fitted);
        fit.unknownOutputs =
            static_cast<std::size_t>(std::count(fine.unknown.begin(), fine.unknown.end(), 1.0));
        EvenUnknownOutputs(fine);
    }
    fit.noise = ReadingNoise(temperature);
    const double duration = period * static_cast<double>(fine.y.size());
    if (fine.y.size() < 20 || !(period > 0)) {
        fit.problem = "too few samples in the step";
        return fit;
    }
    // About one sample a second for the coarse search.
    const std::size_t factor = std::max<std::size_t>(1, static_cast<std::size_t>(1 / period));
    const Series coarse = Decimate(fine, factor);
    const std::size_t maxDelay =
        std::min(static_cast<std::size_t>(options.maxDeadTime / period), fine.y.size() / 3);
    const double high = 20 * duration;

    Solver coarseSolver(coarse);
    Search search;
    search.lastDelay = maxDelay / factor;
    search.low = coarse.period / 2;
    search.high = high;
    const Trial first = SearchDelays(coarseSolver, search);
    if (!(first.gain > 0)) {
        fit.problem = "the temperature did not rise with the output (gain not positive)";
        return fit;
    }
    Solver fineSolver(fine);
    const Trial firstOrder = Refine(fineSolver, first, factor, maxDelay, 0);
    fit.firstOrder = ToModel(firstOrder, period);
    fit.firstOrder.uncertainty = UncertaintyOf(fine, firstOrder);

    const ModelFit two = FitTwoLags(fine, coarse, factor, first, maxDelay, high);
    if (two.residual < 0.8 * fit.firstOrder.residual && fit.firstOrder.residual > 1.5 * fit.noise &&
        two.model.gain > 0)
        fit.twoLags = two;
    fit.problem = Verdict(fit, fine, high);
    return fit;
}

}  // namespace pidterm
