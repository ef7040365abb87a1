// The window's thread while a recording of 10^6 samples (about 55 hours) or 10^7 is opened,
// offscreen.
//
// BM_OpenRecordingStall/0/ROWS: read and replayed on the window's thread, as "Open recording…" did
// before, then the windows made; /1: RecordingActions::OpenFile as the program opens a run now,
// the read and the replay on a thread of their own. A 1 ms timer on the window's thread stands
// for Timer1: `longest_stall_ms` is the longest gap between two of its ticks while the run is
// opened (the time the sampling would have stood still), `open_ms` the whole open.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "FileDialogService.h"
#include "FolderOpener.h"
#include "MessageService.h"
#include "RecordingActions.h"
#include "RecordingReader.h"
#include "RecordingReplay.h"
#include "RecordingWindows.h"
#include "SaveFolder.h"
#include "SettingsStore.h"
#include "SilentServices.h"
#include "SyntheticRecording.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm {
namespace {

struct CountedMessages final : MessageService {
    void ShowMessage(const std::string&, const std::string&) override { ++shown; }
    void ShowError(const std::string&, const std::string&) override { ++shown; }
    int shown = 0;
};
struct NoSettings final : SettingsStore {
    bool Flag(const QString&, bool fallback) const override { return fallback; }
    void SetFlag(const QString&, bool) override {}
    std::optional<double> Number(const QString&) const override { return std::nullopt; }
    void SetNumber(const QString&, double) override {}
};
struct NoFolders final : FolderOpener {
    bool OpenFolder(const QString&) override { return true; }
};

// The longest gap between the ticks of a 1 ms timer while `open` runs, in ms; `open` is called
// from the event loop, as a menu's entry is.
double LongestStall(const std::function<void()>& open) {
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QElapsedTimer clock;
    double longest = 0;
    qint64 last = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, static_cast<double>(now - last) / 1e6);
        last = now;
    });
    QEventLoop loop;
    QTimer::singleShot(20, &loop, [&] {
        open();
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
    });
    clock.start();
    tick.start();
    loop.exec();
    return longest;
}

void BM_OpenRecordingStall(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("month.csv"));
    if (!bench::WriteSyntheticRecording(path.toStdString(), state.range(1)))
        return state.SkipWithError("cannot write the recording");
    NoDialogs dialogs;
    CountedMessages messages;
    NoSettings settings;
    NoFolders folders;
    SaveFolder saveFolder(folder.path());
    RecordingActions actions(folder.path(), {dialogs, messages, settings, folders, saveFolder});
    const ChartMenu::Services menu{dialogs, messages, saveFolder, &actions};
    const bool threaded = state.range(0) == 1;
    double longest = 0;
    double openMs = 0;
    std::unique_ptr<RecordingWindows> before;
    for (auto _ : state) {
        QElapsedTimer whole;
        const double stall = LongestStall([&] {
            whole.start();
            if (threaded) {
                if (!actions.OpenFile(path)) state.SkipWithError("not opened");
            } else {
                // What Open did before: all of it on the window's thread.
                const auto files = MakeSystemRecordingFileSystem();
                RecordingLoad load = RecordingReader::Open(path.toStdString(), *files);
                auto replay = std::make_shared<const RecordingReplay>(*load.recording);
                load.recording->ForgetSeconds();
                before = std::make_unique<RecordingWindows>(std::move(load.recording),
                                                            std::move(replay), path, menu);
                before->Show();
            }
            openMs = static_cast<double>(whole.nsecsElapsed()) / 1e6;
        });
        longest = std::max(longest, stall);
        state.PauseTiming();
        before.reset();
        while (!actions.Opened().empty()) {
            actions.Opened().front()->Temperature()->close();
            actions.Opened().front()->Constituents()->close();
            QApplication::processEvents();
        }
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["open_ms"] = openMs;
}
// 10^6 samples, and 10^7 (23 days).
BENCHMARK(BM_OpenRecordingStall)
    ->ArgsProduct({{0, 1}, {1'000'000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRecordingStall)
    ->ArgsProduct({{0, 1}, {10'000'000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pidterm
