#pragma once

// A recording of a regulated oven as the recorder writes one, for the benchmarks and
// scripts/bench-open: a connection and a START, then one row per sample five times a second
// with the regulator's sixteenths of a degree and whole P, I and D terms.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "RecordingRow.h"
#include "RecordingText.h"

namespace pidterm::bench {

/// Writes a recording of `rows` samples to `path`; false when the file cannot be written.
inline bool WriteSyntheticRecording(const std::string& path, long rows) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const std::int64_t start = 1797167109000;  // 2026-12-13T14:05:09.000+01:00
    const RunTime startTime{start, 60};
    std::string block(RecordingRow::kHeader);
    RecordingRow::AppendEvent(
        block, startTime,
        RecordingText::FormatEvent(RunEvent::Connected(
            "/dev/ttyUSB0", {"60", "50", "2", "20", "1000", "600", "100", "10", "1000", "4"})));
    RecordingRow::AppendEvent(block, startTime, "START");
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0, 0.05);
    std::uniform_int_distribution<int> jitter(0, 3);
    double integral = 0;
    std::int64_t millis = 0;
    bool ok = true;
    for (long x = 0; x < rows && ok; ++x) {
        millis += 200 + jitter(random);  // the answer comes a little after the tick
        const double t = static_cast<double>(millis) / 1000;
        const double temperature =
            std::round((60 - 38 * std::exp(-t / 60) + noise(random)) * 16) / 16;
        const double error = 60 - temperature;
        integral = std::clamp(integral + 2 * error / 5, -600.0, 600.0);
        RecordingRow::AppendSample(
            block, {start + millis, 60}, millis,
            {x, temperature, std::round(std::clamp(50 * error, -1e3, 1e3)), std::round(integral),
             std::round(std::clamp(error * 7, -100.0, 100.0))},
            "60", "10");
        if (block.size() < (1u << 20) && x + 1 < rows) continue;
        ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
        block.clear();
    }
    RecordingRow::AppendEvent(block, {start + millis, 60}, "END");
    ok = ok && std::fwrite(block.data(), 1, block.size(), file) == block.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace pidterm::bench
