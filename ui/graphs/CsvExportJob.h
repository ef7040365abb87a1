#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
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

    /// What writes the file; WriteFile unless a test holds the write.
    using Writer =
        std::function<Outcome(const CsvExport& csv, const QString& path, std::stop_token stop,
                              const CsvExport::Progress& progress, QString& error)>;

    /// The longest the window's thread waits for a write asked to stop: a block handed to a disk
    /// that answers. A write still running after it is cut off: left to end on its own, its
    /// temporary removed once the disk returns (a file the disk was already syncing may yet be
    /// renamed into place).
    static constexpr std::chrono::milliseconds kStopWait{500};

    /// Starts writing `csv` into `path` through `writer` (empty: WriteFile).
    CsvExportJob(CsvExport csv, QString path, QObject* parent = nullptr, Writer writer = {});
    /// Stop(): no signal comes after this.
    ~CsvExportJob() override;

    /// Asks the write to stop. It ends Cancelled unless its file was already complete.
    void Cancel();

    /// Asks the write to stop and waits for it at most `limit`; no signal comes after this.
    /// False when the write was cut off, still running at the limit: its file is most likely not
    /// written, and a temporary may be left beside it if the program ends before the disk
    /// returns.
    bool Stop(std::chrono::milliseconds limit = kStopWait);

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
    // What the write's thread shares with the job; the thread keeps it alive, so a write cut
    // off outlives the job.
    struct Shared;
    static void RunWrite(const std::shared_ptr<Shared>& shared, const CsvExport& csv,
                         const QString& path, const Writer& writer);

    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
    bool m_endedInTime = true;
};

}  // namespace pidterm
