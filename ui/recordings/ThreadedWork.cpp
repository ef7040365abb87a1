/*
 * Runs a long function on its own thread while a local event loop keeps the calling thread
 * handling events. The two threads meet in Shared: atomics carry the progress, a mutex guards the
 * finished flag and any exception. A timer polls that state, raises the progress dialog once the
 * work has lasted long enough, and quits the loop on an end or a cancel. Run then joins the
 * thread, or detaches it when it does not stop in time.
 */
#include "ThreadedWork.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace pidterm {

namespace {

// How often the window's thread looks at the work: soon enough for the dialog to follow and
// for the windows to open a moment after the work ends, rarely enough to cost nothing.
constexpr int kLookEveryMs = 15;
constexpr int kSteps = 1000;

// What the work's thread and the window's share; the thread keeps it alive while it runs.
struct Shared {
    std::stop_source stop;
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;       // under the mutex
    std::exception_ptr failure;  // under the mutex
};

// Catches whatever the work throws, since an exception leaving a std::thread's function would
// terminate the program; Run throws it again on the caller's thread.
void RunOnThread(const std::shared_ptr<Shared>& shared, const ThreadedWork::Work& work) {
    std::exception_ptr failure;
    try {
        work(shared->stop.get_token(), [&shared](std::uint64_t done, std::uint64_t total) {
            shared->total = total;
            shared->done = done;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    const std::lock_guard lock(shared->mutex);
    shared->failure = failure;
    shared->finished = true;
    shared->ended.notify_all();
}

bool Finished(Shared& shared) {
    const std::lock_guard lock(shared.mutex);
    return shared.finished;
}

// The total is read once, so the zero test and the division see the same value, and done is cut to
// it because the work may report between the two reads. For 1000 done of 4000 this gives 1000 *
// 1000 / 4000 = 250 steps.
int Share(const Shared& shared) {
    const std::uint64_t total = shared.total;
    if (total == 0) return 0;
    const std::uint64_t done = std::min<std::uint64_t>(shared.done, total);
    return static_cast<int>(done * kSteps / total);
}

std::unique_ptr<QProgressDialog> MakeDialog(const QString& caption, const QString& label,
                                            QWidget* parent, QEventLoop& loop, bool& cancelled) {
    auto dialog =
        std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, kSteps, parent);
    dialog->setObjectName(QStringLiteral("ThreadedWorkProgress"));
    dialog->setWindowTitle(caption);
    dialog->setWindowModality(Qt::NonModal);
    // With these two on, the dialog would reset and hide itself on reaching kSteps; its lifetime
    // is left to Run.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop, [&loop, &cancelled] {
        cancelled = true;
        loop.quit();
    });
    dialog->show();
    return dialog;
}

}  // namespace

bool ThreadedWork::Run(Work work, const QString& caption, const QString& label, QWidget* parent) {
    auto shared = std::make_shared<Shared>();
    std::thread thread([shared, work = std::move(work)] { RunOnThread(shared, work); });

    QEventLoop loop;
    bool cancelled = false;
    std::unique_ptr<QProgressDialog> dialog;
    QElapsedTimer since;
    since.start();
    QTimer look;
    look.setInterval(kLookEveryMs);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (Finished(*shared)) return loop.quit();
        if (dialog && dialog->wasCanceled()) {
            cancelled = true;
            return loop.quit();
        }
        if (!dialog && since.elapsed() >= kProgressAfter.count())
            dialog = MakeDialog(caption, label, parent, loop, cancelled);
        if (dialog) dialog->setValue(Share(*shared));
    });
    look.start();
    // Returns at once when the application is leaving its event loops already.
    if (!Finished(*shared)) loop.exec();
    look.stop();
    dialog.reset();

    // Held from this test into wait_for, so the work cannot finish unnoticed between the two.
    std::unique_lock lock(shared->mutex);
    if (!shared->finished) {
        shared->stop.request_stop();
        if (!shared->ended.wait_for(lock, kStopWait, [&] { return shared->finished; })) {
            lock.unlock();
            // The thread's own copies of shared and work stay valid after this call returns.
            thread.detach();
            return false;
        }
    }
    lock.unlock();
    thread.join();
    // A cancel outweighs the outcome: work that still finished or threw gives false, and its
    // exception is dropped.
    if (cancelled || shared->stop.stop_requested()) return false;
    if (shared->failure) std::rethrow_exception(shared->failure);
    return true;
}

}  // namespace pidterm
