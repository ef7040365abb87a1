#pragma once

#include <QObject>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "RunsScan.h"

namespace pidterm {

/// A scan of a recordings' folder (RunsScan) on a thread of its own, so the window stays live: the
/// recordings come to the window's thread as they become known, with the progress, and the end
/// is signalled there.
class RunsScanJob final : public QObject {
    Q_OBJECT

public:
    /// The longest the window's thread waits for the scan when the job is destroyed: it is asked
    /// to stop first and ends after the recordings it is reading; one still reading after this
    /// is left to end on its own, its results dropped.
    static constexpr int kStopWaitMs = 2000;

    /// Starts scanning `folder` through `files` (shared with the thread, which may outlive the
    /// job by the file it reads).
    RunsScanJob(std::shared_ptr<RunsFiles> files, std::string folder, RunsScan::Options options);
    ~RunsScanJob() override;

    /// The recordings known since the last call, in the order they came.
    std::vector<RecordingSteps> TakeFound();
    /// The scan's outcome, once Finished has been signalled.
    const RunsScanResult& Result() const { return m_result; }
    bool Running() const { return m_running; }

signals:
    /// More recordings are known (TakeFound): `done` of `total`.
    void Progress(int done, int total);
    void Finished();

private:
    struct Shared;
    void Deliver(int done, int total);
    void Done(RunsScanResult result);

    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    RunsScanResult m_result;
    bool m_running = true;
};

}  // namespace pidterm
