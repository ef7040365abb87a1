// Exporting a chart's points as CSV to a local file, as the worker thread writes it: four columns
// of a regulated oven's samples (temperature and the P, I and D terms), 10^5 to 10^7 rows (a
// month of samples is 1.3 * 10^7). rows_per_second counts the rows written per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "CsvExport.h"
#include "SeriesStore.h"

namespace {

using namespace pidterm;

// Four series of a settling oven, with the noise and rounding the regulator's values have.
std::vector<std::unique_ptr<SeriesStore>> OvenSeries(long rows) {
    std::vector<std::unique_ptr<SeriesStore>> stores;
    for (int s = 0; s < 4; ++s)
        stores.push_back(std::make_unique<SeriesStore>());
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0, 0.05);
    double integral = 0;
    for (long x = 0; x < rows; ++x) {
        const double t = static_cast<double>(x) / 5;
        // Readings come in sixteenths of a degree.
        const double temperature =
            std::round((60 - 38 * std::exp(-t / 60) + noise(random)) * 16) / 16;
        const double error = 60 - temperature;
        integral = std::clamp(integral + 2 * error / 5, -600.0, 600.0);
        const double ys[] = {temperature, std::clamp(50 * error, -1000.0, 1000.0),
                             std::round(integral),
                             std::round(std::clamp(error * 7, -100.0, 100.0))};
        for (int s = 0; s < 4; ++s)
            stores[s]->Add(static_cast<double>(x), ys[s]);
    }
    return stores;
}

void BM_ExportCsv(benchmark::State& state) {
    const long rows = state.range(0);
    const auto stores = OvenSeries(rows);
    const char* titles[] = {"temperature", "proportional", "integral", "differential"};
    std::vector<CsvColumn> columns;
    for (int s = 0; s < 4; ++s)
        columns.push_back({titles[s], stores[s]->Snapshot()});
    const CsvExport csv(std::move(columns));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "pidterm-bench-export.csv";
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            state.SkipWithError("cannot create the file");
            break;
        }
        bytes = 0;
        const CsvExport::Result result = csv.Write([&](std::string_view block) {
            bytes += block.size();
            return std::fwrite(block.data(), 1, block.size(), file) == block.size();
        });
        const bool closed = std::fclose(file) == 0;
        if (result != CsvExport::Result::Written || !closed) {
            state.SkipWithError("writing the file failed");
            break;
        }
    }
    std::filesystem::remove(path);
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / static_cast<double>(rows);
}
BENCHMARK(BM_ExportCsv)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
