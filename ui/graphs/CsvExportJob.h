#pragma once

#include <QObject>
#include <QString>
#include <stop_token>
#include <thread>

#include "CsvExport.h"

namespace pidterm {

/// One CSV export written into a file on a thread of its own, so that sampling and the windows
/// go on meanwhile. The file appears only once it is complete: the text goes into a temporary
/// file beside it, which is flushed to disk and renamed into place at the end; a cancelled or
/// failed export leaves nothing behind. Its signals come on the thread that made the job.
class CsvExportJob final : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Written, Cancelled, Failed };
    Q_ENUM(Outcome)

    /// Starts writing `csv` into `path`.
    CsvExportJob(CsvExport csv, QString path, QObject* parent = nullptr);
    /// Cancels a write still running and waits for its thread; no signal comes after this.
    ~CsvExportJob() override;

    /// Asks the write to stop. It ends Cancelled unless its file was already complete.
    void Cancel() { m_worker.request_stop(); }

    /// Writes `csv` into `path` as the job does, on the calling thread. `error` receives the
    /// reason of a failure (the system's, e.g. "No space left on device").
    static Outcome WriteFile(const CsvExport& csv, const QString& path, std::stop_token stop,
                             const CsvExport::Progress& progress, QString& error);

signals:
    /// The share of the points written so far, in thousandths; sent when it changes.
    void Progressed(int thousandths);
    /// Sent once, when the write has ended; `error` says why it failed.
    void Finished(pidterm::CsvExportJob::Outcome outcome, const QString& error);

private:
    void Run(const CsvExport& csv, const QString& path, std::stop_token stop);

    std::jthread m_worker;
};

}  // namespace pidterm
