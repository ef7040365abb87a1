#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "FileDialogService.h"
#include "MessageService.h"
#include "RunsFiles.h"
#include "SaveFolder.h"
#include "StepResponseSettings.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace pidterm {

class RecordingActions;
class RunsModel;
class RunsScanJob;
class StepCompareWindow;

/// "Runs": every set point change of every recording in a folder, one row each (when, port,
/// from → to, the gains in force, rise, overshoot, peak, settling, steady-state error, IAE), and
/// a row saying why for a recording that cannot be read. The folder is scanned off the window's
/// thread with a progress bar, the list filling as it goes, through the index beside the
/// recordings. Sorted by a click on any heading, filtered by the new set point and by a text.
/// A double click opens the run at that step in its reopened-run windows; "Compare" lays the
/// selected steps (two or more) on one graph.
class RunsWindow final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        FileDialogService& files;
        MessageService& messages;
        SaveFolder& saveFolder;
        /// Opens the runs at a step; must outlive the window.
        RecordingActions& recordings;
        std::shared_ptr<RunsFiles> runsFiles;
        /// The band the step reports settle in, as the reopened runs draw them.
        StepResponseSettings band;
    };

    RunsWindow(QString folder, Services services, QWidget* owner = nullptr);
    ~RunsWindow() override;

    /// Scans `folder` afresh (the folder the window shows from now on).
    void ScanFolder(const QString& folder);
    /// Asks for a folder of recordings and scans it.
    void ChooseFolder();
    /// Lists the folder again: what changed is read, the rest comes from the index.
    void Rescan() { ScanFolder(m_folder); }

    /// Opens the run of the row shown at `row` at its step; false after a message when it
    /// cannot be opened, or for a recording that cannot be read.
    bool OpenRow(int row);
    /// Compares the steps of the rows shown at `rows` (two or more); the window, or null. Their
    /// recordings are read off the window's thread (ThreadedWork: its events handled meanwhile,
    /// a progress dialog with Cancel); null when cancelled, after a message when one cannot be
    /// read, and while another comparison is being read.
    StepCompareWindow* Compare(const std::vector<int>& rows);
    /// Compares the rows selected.
    void CompareSelected();

    const QString& Folder() const { return m_folder; }
    bool Scanning() const;
    RunsModel* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }
    QProgressBar* Progress() const { return m_progress; }
    void SetFilter(const QString& setPoint, const QString& text);

signals:
    /// A scan has ended (finished, or failed with a message).
    void ScanEnded();

private:
    void TakeFound();
    void ScanFinished();
    void FitColumns();
    void FilterChanged();
    void SelectionChanged();

    QString m_folder;
    Services m_services;
    std::unique_ptr<RunsScanJob> m_job;
    RunsModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_setPoint = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_compare = nullptr;
    bool m_comparing = false;  // a comparison's recordings are being read
};

}  // namespace pidterm
