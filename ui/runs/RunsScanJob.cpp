#include "RunsScanJob.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <atomic>
#include <mutex>

namespace pidterm {

// What the thread and the job share; the thread keeps it alive as long as it runs.
struct RunsScanJob::Shared {
    std::shared_ptr<RunsFiles> files;
    std::string folder;
    RunsScan::Options options;
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::vector<RecordingSteps> found;  // not yet taken
    // Null once the job is gone: nothing is posted to it from then on.
    RunsScanJob* job = nullptr;
};

RunsScanJob::RunsScanJob(std::shared_ptr<RunsFiles> files, std::string folder,
                         RunsScan::Options options)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->files = std::move(files);
    m_shared->folder = std::move(folder);
    m_shared->options = std::move(options);
    m_shared->job = this;
    std::shared_ptr<Shared> shared = m_shared;
    shared->options.cancel = &shared->cancel;
    // Posted under the mutex, which the job's destructor takes before it goes: a call queued to
    // the job is either delivered or dropped with it, never sent to a job destroyed.
    shared->options.found = [raw = shared.get()](const RecordingSteps& r, std::size_t done,
                                                 std::size_t total) {
        const std::lock_guard lock(raw->mutex);
        raw->found.push_back(r);
        if (raw->job == nullptr) return;
        QMetaObject::invokeMethod(
            raw->job,
            [job = raw->job, done, total] {
                job->Deliver(static_cast<int>(done), static_cast<int>(total));
            },
            Qt::QueuedConnection);
    };
    m_thread = QThread::create([shared] {
        RunsScanResult result = RunsScan::Run(*shared->files, shared->folder, shared->options);
        const std::lock_guard lock(shared->mutex);
        if (shared->job == nullptr) return;
        QMetaObject::invokeMethod(
            shared->job,
            [job = shared->job, result = std::move(result)]() mutable {
                job->Done(std::move(result));
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

RunsScanJob::~RunsScanJob() {
    m_shared->cancel = true;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->job = nullptr;
    }
    if (m_thread->wait(QDeadlineTimer(kStopWaitMs))) {
        delete m_thread;
        return;
    }
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
}

std::vector<RecordingSteps> RunsScanJob::TakeFound() {
    const std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->found, {});
}

void RunsScanJob::Deliver(int done, int total) {
    emit Progress(done, total);
}

void RunsScanJob::Done(RunsScanResult result) {
    m_result = std::move(result);
    m_running = false;
    emit Finished();
}

}  // namespace pidterm
