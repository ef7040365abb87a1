// Recording runs: one sample's row formatted and handed to the operating system (the recorder's
// cost per sampling tick, without the once-a-second sync), and opening a recording of 10^5 to
// 10^7 rows (a month of samples is 1.3 * 10^7). rows_per_second counts the rows read per second
// of wall time; bytes_per_point is the memory the opened run's series hold per point and series
// (Recording::MemoryBytes, the last chunk of 65536 points counted whole), and
// resident_bytes_per_point the resident memory the first opening took, per point and series.
// BM_ReplayRecording: the timeline an opened run is drawn from, made from its rows.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "FileRunRecorder.h"
#include "RecordingReader.h"
#include "RecordingReplay.h"
#include "SyntheticRecording.h"

namespace {

using namespace pidterm;

std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() / name;
}

double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The machine's wall clock and time zone, but a steady clock that stands still, so the recorder's
// once-a-second sync never falls into the measurement.
class StillSteadyClock final : public RecordingClock {
public:
    std::chrono::steady_clock::time_point Steady() override { return m_steady; }
    std::chrono::system_clock::time_point Wall() override { return m_system.Wall(); }
    std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point when) override {
        return m_system.UtcOffsetMinutes(when);
    }

private:
    SystemRecordingClock m_system;
    std::chrono::steady_clock::time_point m_steady = std::chrono::steady_clock::now();
};

void BM_RecordSample(benchmark::State& state) {
    const std::filesystem::path folder = Scratch("pidterm-bench-record");
    std::filesystem::remove_all(folder);
    const auto files = MakeSystemRecordingFileSystem();
    StillSteadyClock clock;
    {
        FileRunRecorder recorder(folder.string(), {*files, clock});
        recorder.AddEvent(RunEvent::Connected(
            "/dev/ttyUSB0", {"60", "50", "2", "20", "1000", "600", "100", "10", "1000", "4"}));
        recorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
        std::int64_t x = 0;
        for (auto _ : state) {
            recorder.AddSample({x, 59.9375 + static_cast<double>(x % 3) / 16, 3.0, -412.0, 0.0});
            ++x;
        }
        if (!recorder.Recording()) state.SkipWithError(recorder.Notice().c_str());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordSample);

void BM_OpenRecording(benchmark::State& state) {
    const long rows = state.range(0);
    const std::filesystem::path path =
        Scratch("pidterm-bench-open-" + std::to_string(rows) + ".csv");
    if (!bench::WriteSyntheticRecording(path.string(), rows)) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    const auto files = MakeSystemRecordingFileSystem();
    const double points = static_cast<double>(rows) * 5;
    double bytesPerPoint = 0;
    double residentPerPoint = -1;
    // What an earlier run freed would otherwise be reused without showing as resident growth.
    malloc_trim(0);
    const double residentBefore = ResidentBytes();
    for (auto _ : state) {
        const RecordingLoad load = RecordingReader::Open(path.string(), *files);
        if (!load.recording || load.recording->Size() != static_cast<std::size_t>(rows)) {
            state.SkipWithError(load.error.empty() ? "rows missing" : load.error.c_str());
            break;
        }
        bytesPerPoint = static_cast<double>(load.recording->MemoryBytes()) / points;
        if (residentPerPoint < 0) residentPerPoint = (ResidentBytes() - residentBefore) / points;
    }
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_point"] = bytesPerPoint;
    state.counters["resident_bytes_per_point"] = residentPerPoint;
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenRecording)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What opening a recording adds to the reading: its rows played through the run's timeline, with
// a SAVE of the set point before the first sample, so the step report runs over every sample.
void BM_ReplayRecording(benchmark::State& state) {
    const long rows = state.range(0);
    const std::filesystem::path path =
        Scratch("pidterm-bench-replay-" + std::to_string(rows) + ".csv");
    if (!bench::WriteSyntheticRecording(path.string(), rows)) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    std::string text;
    {
        std::ifstream file(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    std::filesystem::remove(path);
    // After the header, the connection and the START.
    std::size_t rowsStart = 0;
    for (int line = 0; line < 3; ++line)
        rowsStart = text.find('\n', rowsStart) + 1;
    std::string save;
    RecordingRow::AppendEvent(
        save, {1797167109000, 60},
        RecordingText::FormatEvent(
            RunEvent::Save({"61", "10", "50", "2", "20", "1000", "600", "100", "1000"},
                           {"61", "50", "2", "20", "1000", "600", "100", "10", "1000", "4"})));
    text.insert(rowsStart, save);
    RecordingReader reader("replay.csv");
    reader.Feed(text);
    const RecordingLoad load = reader.Finish();
    if (!load.recording || load.recording->Size() != static_cast<std::size_t>(rows)) {
        state.SkipWithError("rows missing");
        return;
    }
    std::size_t reports = 0;
    for (auto _ : state) {
        const RecordingReplay replay(*load.recording);
        reports = replay.Timeline().Steps().Reports().size();
    }
    if (reports != 1) state.SkipWithError("no step report");
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReplayRecording)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
