#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PlotSeries.h"

namespace pidterm::test {

/// A graph's line series that keeps its points as (X, Y) and records each clear as
/// "clear:NAME" in a log, when it has one.
class RecordingSeries final : public PlotSeries {
public:
    RecordingSeries() = default;

    /// Records into any log with Add(std::string); `log` must outlive the series.
    template <typename Log>
    RecordingSeries(Log& log, std::string name)
        : m_record([&log](std::string event) { log.Add(std::move(event)); }),
          m_name(std::move(name)) {}

    std::vector<std::pair<double, double>> points;

    void AddPoint(double x, double y) override { points.emplace_back(x, y); }
    void Clear() override {
        points.clear();
        if (m_record) m_record("clear:" + m_name);
    }

private:
    std::function<void(std::string)> m_record;
    std::string m_name;
};

}  // namespace pidterm::test
