// Recording runs: what the sampling tick pays the recorder for one sample (handing it to the
// writer thread, and asking for the notice as the panel does), with the writer writing into real
// files or stalled in a sync of 100 ms at every row; and opening a recording of 10^5 to 10^7 rows
// (a month of samples is 1.3 * 10^7). rows_per_second counts the rows read per second of wall time;
// bytes_per_point is the memory the opened run's series hold per point and series
// (Recording::MemoryBytes, the last chunk of 65536 points counted whole), and
// resident_bytes_per_point the resident memory the first opening took, per point and series.
// BM_ReplayRecording: the timeline an opened run is drawn from, made from its rows.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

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

RunEvent Connected() {
    return RunEvent::Connected("/dev/ttyUSB0",
                               {"60", "50", "2", "20", "1000", "600", "100", "10", "1000", "4"});
}

RecordedSample SampleAt(std::int64_t x) {
    return {x, 59.9375 + static_cast<double>(x % 3) / 16, 3.0, -412.0, 0.0};
}

// Into real files, at the machine's clocks: a sync each second. The writer is let catch up
// between batches, outside the measurement, as it does between ticks 200 ms apart.
void BM_RecordSample(benchmark::State& state) {
    const std::filesystem::path folder = Scratch("pidterm-bench-record");
    std::filesystem::remove_all(folder);
    const auto files = MakeSystemRecordingFileSystem();
    SystemRecordingClock clock;
    {
        FileRunRecorder recorder(folder.string(), {*files, clock});
        recorder.AddEvent(Connected());
        recorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
        recorder.WaitUntilWritten();
        std::int64_t x = 0;
        for (auto _ : state) {
            recorder.AddSample(SampleAt(x));
            benchmark::DoNotOptimize(recorder.Notice());
            if (++x % 1024 != 0) continue;
            state.PauseTiming();
            recorder.WaitUntilWritten();
            state.ResumeTiming();
        }
        recorder.WaitUntilWritten();
        if (!recorder.Recording()) state.SkipWithError(recorder.Notice().c_str());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordSample);

// Files that take rows at once and sync in 100 ms (a slow USB stick), until told to be quick.
class SlowSyncFiles final : public RecordingFileSystem {
public:
    std::atomic<bool> slow{true};

    std::string MakeFolder(const std::string&) override { return {}; }
    Created CreateNew(const std::string&, const std::string&) override {
        return {std::make_unique<File>(slow), false, {}};
    }
    Opened OpenToRead(const std::string&) override { return {nullptr, "not kept"}; }

private:
    class File final : public RecordingFile {
    public:
        explicit File(const std::atomic<bool>& slow) : m_slow(slow) {}
        std::string Write(std::string_view bytes) override {
            m_bytes += bytes.size();
            return {};
        }
        std::string Sync() override {
            if (m_slow) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return {};
        }

    private:
        const std::atomic<bool>& m_slow;
        std::size_t m_bytes = 0;
    };
};

// A steady clock a second further on at each look: the writer syncs after every sample row.
class SecondPerLookClock final : public RecordingClock {
public:
    std::chrono::steady_clock::time_point Steady() override {
        return m_steady += std::chrono::seconds(1);
    }
    std::chrono::system_clock::time_point Wall() override { return m_wall; }
    std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point) override { return 60; }

private:
    std::chrono::steady_clock::time_point m_steady{};
    std::chrono::system_clock::time_point m_wall{std::chrono::milliseconds(1797167109000)};
};

// The writer is asleep in a sync of 100 ms through every measured call: the tick does not wait
// for it. The queue has room for every sample, which the writer writes quickly at the end.
void BM_RecordSampleSlowSync(benchmark::State& state) {
    SlowSyncFiles files;
    SecondPerLookClock clock;
    FileRunRecorder recorder("/slow", {files, clock}, 1 << 16);
    recorder.AddEvent(Connected());
    recorder.AddEvent(RunEvent::Plain(RunEventKind::Start));
    recorder.WaitUntilWritten();
    recorder.AddSample(SampleAt(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the writer is in its sync
    std::int64_t x = 1;
    for (auto _ : state) {
        recorder.AddSample(SampleAt(x++));
        benchmark::DoNotOptimize(recorder.Notice());
    }
    files.slow = false;
    recorder.WaitUntilWritten();
    if (!recorder.Recording()) state.SkipWithError(recorder.Notice().c_str());
}
BENCHMARK(BM_RecordSampleSlowSync)->Iterations(50000);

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
