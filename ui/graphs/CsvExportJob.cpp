#include "CsvExportJob.h"

#include <QMetaObject>
#include <QSaveFile>

namespace pidterm {

CsvExportJob::CsvExportJob(CsvExport csv, QString path, QObject* parent) : QObject(parent) {
    m_worker = std::jthread([this, csv = std::move(csv), path = std::move(path)](
                                std::stop_token stop) { Run(csv, path, stop); });
}

CsvExportJob::~CsvExportJob() {
    m_worker.request_stop();
    if (m_worker.joinable()) m_worker.join();
    // What the thread posted and this object has not taken yet goes with it.
}

// On the worker thread: everything for the job's own thread is posted to it.
void CsvExportJob::Run(const CsvExport& csv, const QString& path, std::stop_token stop) {
    int posted = -1;
    const auto progress = [&](std::size_t done, std::size_t total) {
        const int thousandths = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
        if (thousandths == posted) return;
        posted = thousandths;
        QMetaObject::invokeMethod(
            this, [this, thousandths] { emit Progressed(thousandths); }, Qt::QueuedConnection);
    };
    QString error;
    const Outcome outcome = WriteFile(csv, path, stop, progress, error);
    QMetaObject::invokeMethod(
        this, [this, outcome, error] { emit Finished(outcome, error); }, Qt::QueuedConnection);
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
