// The runs' table over a year of runs: a folder of 200 recordings holding 10^7 samples in all,
// listed the first time (every file read and replayed, the index written) and again from the
// index; then ten steps compared on one graph and the comparison's PDF page. Offscreen.
//
// The folder is made once in the system's temporary folder (about 700 MB) and kept for the next
// run: build/bench/runs_bench [--benchmark_filter=...].

#include <benchmark/benchmark.h>

#include <qcustomplot.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "RecordingReader.h"
#include "RecordingRow.h"
#include "RecordingText.h"
#include "RunsIndex.h"
#include "RunsScan.h"
#include "SilentServices.h"
#include "StepCompareWindow.h"

namespace pidterm::bench {
namespace {

// The check on each listing expects exactly this many recordings. The folder's name in Folder()
// spells 200x50000 by hand, so change it with these two constants, or files made for the old ones
// are reused.
constexpr int kRecordings = 200;
constexpr long kSamplesEach = 50'000;  // 200 · 50,000 = 10^7
constexpr long kSamplesPerStep = 5'000;
// Neighbours differ, so each change is a real step. There is one value for each of the 50,000 /
// 5,000 = 10 stretches of a recording.
const double kSetPoints[] = {60, 80, 70, 90, 65, 85, 75, 95, 60, 70};

ParamsRead Read(double setPoint, int pg) {
    return {std::to_string(std::lround(setPoint)),
            std::to_string(pg),
            "2",
            "20",
            "1000",
            "600",
            "100",
            "10",
            "1000",
            "4"};
}

// A run of `samples` samples whose set point changes every kSamplesPerStep samples, each change
// saved in a pause of sampling, the oven answering as a lag of `lag` seconds; ended by END, or
// not, as while it is recorded.
std::string RunText(int seed, long samples, bool ended) {
    const std::int64_t start = 1797167109000 + std::int64_t(seed) * 86'400'000;
    const int pg = 30 + seed % 40;
    const double lag = 20 + seed % 30;
    std::mt19937 random(static_cast<unsigned>(seed));
    std::normal_distribution<double> noise(0, 0.05);
    std::string block(RecordingRow::kHeader);
    block.reserve(static_cast<std::size_t>(samples) * 80);
    std::int64_t millis = 0;
    const auto event = [&](const RunEvent& e) {
        RecordingRow::AppendEvent(block, {start + millis, 60}, RecordingText::FormatEvent(e));
    };
    double setPoint = kSetPoints[0];
    double value = setPoint;
    double from = value;
    double since = 0;
    event(RunEvent::Connected("/dev/ttyUSB0", Read(setPoint, pg)));
    event(RunEvent::Plain(RunEventKind::Start));
    for (long x = 0; x < samples; ++x) {
        if (x > 0 && x % kSamplesPerStep == 0) {
            event(RunEvent::Plain(RunEventKind::Stop));
            millis += 2500;
            setPoint = kSetPoints[(x / kSamplesPerStep) % std::size(kSetPoints)];
            const std::string sp = std::to_string(std::lround(setPoint));
            event(RunEvent::Save(
                {sp, "10", std::to_string(pg), "2", "20", "1000", "600", "100", "1000"},
                Read(setPoint, pg)));
            millis += 500;
            event(RunEvent::Plain(RunEventKind::Start));
            from = value;
            since = 0;
        }
        millis += 200;
        since += 0.2;
        value = std::round((setPoint + (from - setPoint) * std::exp(-since / lag) + noise(random)) *
                           16) /
                16;
        RecordingRow::AppendSample(block, {start + millis, 60}, millis, {x, value, 1, 2, 3},
                                   std::to_string(std::lround(setPoint)), "10");
    }
    if (ended) RecordingRow::AppendEvent(block, {start + millis, 60}, "END");
    return block;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// The folder of recordings, made when missing.
const std::string& Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "pidterm-runs-bench-200x50000";
        std::filesystem::create_directories(path);
        for (int i = 0; i < kRecordings; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "run-%03d.csv", i);
            const auto file = path / name;
            if (!std::filesystem::exists(file)) WriteText(file, RunText(i, kSamplesEach, true));
        }
        return path.string();
    }();
    return folder;
}

// Shared by both listings, so their times differ by the index and not by the number of threads.
RunsScan::Options TwoThreads() {
    RunsScan::Options options;
    options.threads = 2;
    return options;
}

void BM_FirstListing(benchmark::State& state) {
    const auto files = MakeSystemRunsFiles();
    const std::string& folder = Folder();
    std::size_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the second iteration would find the index the first one wrote. Removing a
        // file that isn't there is no error.
        std::filesystem::remove(std::filesystem::path(folder) / RunsIndex::kFileName);
        state.ResumeTiming();
        const RunsScanResult scan = RunsScan::Run(*files, folder, TwoThreads());
        // Reset so that the counter shows one listing's steps, not the sum over the iterations.
        steps = 0;
        for (const RecordingSteps& r : scan.recordings)
            steps += r.steps.size();
        if (scan.read != kRecordings) state.SkipWithError("not every recording was read");
    }
    state.counters["steps"] = static_cast<double>(steps);
    // The library multiplies this by the iterations and divides by the time: a listing of 10^7
    // samples in 5 s shows 2 million a second.
    state.counters["samples/s"] = benchmark::Counter(double(kRecordings) * kSamplesEach,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
// Real time, because the scan is given two threads and the main thread's CPU time alone could miss
// work.
BENCHMARK(BM_FirstListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ListingFromIndex(benchmark::State& state) {
    const auto files = MakeSystemRunsFiles();
    const std::string& folder = Folder();
    // Untimed, and needed when a filter leaves BM_FirstListing out.
    RunsScan::Run(*files, folder, TwoThreads());  // the index made
    for (auto _ : state) {
        const RunsScanResult scan = RunsScan::Run(*files, folder, TwoThreads());
        if (scan.fromIndex != kRecordings) state.SkipWithError("not every recording was indexed");
    }
}
BENCHMARK(BM_ListingFromIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

// A recording of 10^6 samples still being written, alone in its folder and listed, then 1 % more
// rows appended: the next listing, from the index's point in the last step (argument 1), or with
// the index made to know no such point, so the file is read whole as before there was one (0).
void BM_ListingAfterAppend(benchmark::State& state) {
    const auto files = MakeSystemRunsFiles();
    const auto folder = std::filesystem::temp_directory_path() / "pidterm-runs-bench-live";
    std::filesystem::create_directories(folder);
    const auto file = folder / "live.csv";
    const std::string text = RunText(7, 1'010'000, false);
    const std::size_t cut = text.find('\n', text.size() * 100 / 101) + 1;
    WriteText(file, text.substr(0, cut));
    std::filesystem::remove(folder / RunsIndex::kFileName);
    RunsScanResult listed = RunsScan::Run(*files, folder.string(), TwoThreads());
    if (state.range(0) == 0)
        for (RecordingSteps& r : listed.recordings)
            r.readOn.reset();
    const std::string index = RunsIndex::Write({}, listed.recordings);
    std::size_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::resize_file(file, cut);
        files->WriteText(folder.string(), RunsIndex::kFileName, index);
        std::FILE* out = std::fopen(file.string().c_str(), "ab");
        std::fwrite(text.data() + cut, 1, text.size() - cut, out);
        std::fclose(out);
        state.ResumeTiming();
        const RunsScanResult scan = RunsScan::Run(*files, folder.string(), TwoThreads());
        if (scan.read != 1) state.SkipWithError("the recording was not read again");
        steps = scan.recordings.empty() ? 0 : scan.recordings[0].steps.size();
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ListingAfterAppend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten steps of one recording, aligned as the runs' window aligns them.
std::vector<ComparedStep> TenSteps() {
    const auto files = MakeSystemRunsFiles();
    // The steps found here are aligned below against the samples loaded from the same file, so
    // both calls must name the same recording.
    const RecordingSteps listed = RecordingSteps::Read(*files, Folder(), {"run-007.csv"}, {});
    const RecordingLoad load = RecordingSteps::Load(*files, Folder(), "run-007.csv");
    std::vector<ComparedStep> steps;
    for (std::size_t i = 0; i < listed.steps.size() && steps.size() < 10; ++i) {
        const RunStep& s = listed.steps[i];
        // Both scales are computed here, before any timing starts.
        steps.push_back(
            {s, StepComparison::Align(*load.recording, s, StepComparison::Scale::Degrees),
             StepComparison::Align(*load.recording, s, StepComparison::Scale::Fraction)});
    }
    return steps;
}

// The window opened on the ten steps and drawn: the graph's ten lines, the table of figures.
void BM_CompareTenSteps(benchmark::State& state) {
    const std::vector<ComparedStep> steps = TenSteps();
    NoDialogs dialogs;
    NoMessages messages;
    SaveFolder folder(QDir::tempPath());
    for (auto _ : state) {
        // Built anew in each iteration, so the time includes making and destroying the window. The
        // services are declared earlier and so outlive it.
        StepCompareWindow window(steps, {dialogs, messages, folder});
        window.show();
        // Paints at once instead of queuing the repaint, which keeps the drawing inside the timed
        // iteration.
        window.Plot()->replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
    }
    // Counts the points of the curves in degrees only.
    state.counters["points"] = [&] {
        double n = 0;
        for (const ComparedStep& s : steps)
            n += static_cast<double>(s.degrees.seconds.size());
        return n;
    }();
}
BENCHMARK(BM_CompareTenSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

// As the runs' window compares ten steps of ten recordings: each recording read for its step's
// answer, the answers aligned, the window opened and drawn.
void BM_CompareTenStepsOfTenRuns(benchmark::State& state) {
    const auto files = MakeSystemRunsFiles();
    std::vector<RunStep> picked;
    for (int i = 0; i < 10; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "run-%03d.csv", i * 17);
        const RecordingSteps listed = RecordingSteps::Read(*files, Folder(), {name}, {});
        picked.push_back(listed.steps.at(static_cast<std::size_t>(i) % listed.steps.size()));
    }
    NoDialogs dialogs;
    NoMessages messages;
    SaveFolder folder(QDir::tempPath());
    for (auto _ : state) {
        std::vector<ComparedStep> steps;
        for (const RunStep& s : picked) {
            const RecordingLoad load = RecordingSteps::Load(*files, Folder(), s.file);
            steps.push_back(
                {s, StepComparison::Align(*load.recording, s, StepComparison::Scale::Degrees),
                 StepComparison::Align(*load.recording, s, StepComparison::Scale::Fraction)});
        }
        StepCompareWindow window(steps, {dialogs, messages, folder});
        window.show();
        window.Plot()->replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CompareTenStepsOfTenRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComparisonPdfPage(benchmark::State& state) {
    const std::vector<ComparedStep> steps = TenSteps();
    NoDialogs dialogs;
    NoMessages messages;
    SaveFolder folder(QDir::tempPath());
    // Made once outside the loop and never shown, so only the export is timed.
    StepCompareWindow window(steps, {dialogs, messages, folder});
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("page.pdf"));
    for (auto _ : state) {
        if (!window.ExportTo(path)) state.SkipWithError("the page was not written");
    }
    // Read while `out` is alive, since its destructor deletes the folder and the page.
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_ComparisonPdfPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pidterm::bench
