#include "CsvExportJob.h"

#include <QMetaObject>
#include <QSaveFile>
#include <condition_variable>
#include <mutex>

namespace pidterm {

struct CsvExportJob::Shared {
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;        // under the mutex
    CsvExportJob* job = nullptr;  // under the mutex; null once the job no longer listens

    // On the write's thread: `send` runs on the job's thread, if the job still listens.
    template <typename Send>
    void Post(Send send) {
        const std::lock_guard lock(mutex);
        if (job == nullptr) return;
        // A posted call whose job is destroyed first is dropped with it.
        QMetaObject::invokeMethod(
            job, [job = job, send] { send(*job); }, Qt::QueuedConnection);
    }
};

// On the write's thread.
void CsvExportJob::RunWrite(const std::shared_ptr<Shared>& shared, const CsvExport& csv,
                            const QString& path, const Writer& writer) {
    int posted = -1;
    const auto progress = [&](std::size_t done, std::size_t total) {
        const int thousandths = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
        if (thousandths == posted) return;
        posted = thousandths;
        shared->Post([thousandths](CsvExportJob& job) { emit job.Progressed(thousandths); });
    };
    QString error;
    const Outcome outcome = writer(csv, path, shared->stop.get_token(), progress, error);
    shared->Post([outcome, error](CsvExportJob& job) { emit job.Finished(outcome, error); });
    const std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->ended.notify_all();
}

CsvExportJob::CsvExportJob(CsvExport csv, QString path, QObject* parent, Writer writer)
    : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->job = this;
    if (!writer) writer = &CsvExportJob::WriteFile;
    m_worker = std::thread([shared = m_shared, csv = std::move(csv), path = std::move(path),
                            writer = std::move(writer)] { RunWrite(shared, csv, path, writer); });
}

CsvExportJob::~CsvExportJob() {
    Stop();
    // What the thread posted and this object has not taken yet goes with it.
}

void CsvExportJob::Cancel() {
    m_shared->stop.request_stop();
}

bool CsvExportJob::Stop(std::chrono::milliseconds limit) {
    if (!m_worker.joinable()) return m_endedInTime;
    m_shared->stop.request_stop();
    std::unique_lock lock(m_shared->mutex);
    m_endedInTime = m_shared->ended.wait_for(lock, limit, [this] { return m_shared->finished; });
    m_shared->job = nullptr;
    lock.unlock();
    if (m_endedInTime) {
        m_worker.join();
    } else {
        m_worker.detach();
    }
    return m_endedInTime;
}

CsvExportJob::Outcome CsvExportJob::WriteFile(const CsvExport& csv, const QString& path,
                                              std::stop_token stop,
                                              const CsvExport::Progress& progress, QString& error) {
    // Never writes into the target itself, even where the folder refuses a temporary file.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return Outcome::Failed;
    }
    const auto sink = [&file](std::string_view bytes) {
        const auto size = static_cast<qint64>(bytes.size());
        return file.write(bytes.data(), size) == size;
    };
    const CsvExport::Result result = csv.Write(sink, stop, progress);
    if (result == CsvExport::Result::SinkFailed) {
        error = file.errorString();
        file.cancelWriting();
        return Outcome::Failed;
    }
    if (result == CsvExport::Result::Cancelled || stop.stop_requested()) {
        file.cancelWriting();
        return Outcome::Cancelled;
    }
    if (!file.commit()) {  // flushes, syncs to disk and renames; removes the temporary on failure
        error = file.errorString();
        return Outcome::Failed;
    }
    return Outcome::Written;
}

}  // namespace pidterm
