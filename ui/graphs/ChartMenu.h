#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "CsvExportJob.h"
#include "FileDialogService.h"
#include "MessageService.h"
#include "SaveFolder.h"

class QAction;
class QProgressDialog;

namespace pidterm {

class GraphChart;
class LinkKeepingChoice;
class RecordingActions;
class ReferenceCurve;
class SettlingBandChoice;
class StepTuning;

/// The context menu of a graph chart, opened by a right click that does not drag: "Reset zoom"
/// makes the view follow the points again; "Save image…" saves the chart at its size on the
/// screen as PNG, PDF or, where Qt SVG is built in, SVG, by the name's suffix or else by the
/// filter chosen; "Export data…" writes its points as CSV on a worker thread, with a progress
/// dialog whose Cancel stops it, while sampling goes on. Both dialogs propose the window's
/// caption and today's date as the file name, and add the format's suffix to a name chosen
/// without one. Failures are reported in a message box. "Cursors", checked, shows the chart's
/// cursors where it has them; "Export step report…" writes its step-response reports as text,
/// and "Settling band…", given the choice, asks for the band they settle in. Given a step
/// tuning, "Tune from this step…" opens the tuning assistant on the set point change whose
/// answer was right-clicked (the latest when the menu was not opened on the chart), enabled
/// while the run has a change. Given the tuning session, "Tune…" opens its window.
///
/// Given the recording actions it also offers "Open recording…", "Record runs" (checked while
/// runs are recorded, where there is a recorder) and "Open recordings folder", and on a chart
/// with a reference curve "Compare with recording…" and "Remove reference" (enabled while a
/// reference is shown), and "Runs…" where the recording actions offer the runs' window. Given the
/// lost link's choice, the submenu "After a lost link" offers "End pidterm" and "Reconnect and go
/// on", and how long to go on trying.
class ChartMenu final : public QObject {
    Q_OBJECT

public:
    /// Where the menu asks for a file, which folder its dialogs start in, and where it reports
    /// a failure; all must outlive the menu.
    struct Services {
        FileDialogService& files;
        MessageService& messages;
        SaveFolder& folder;
        /// Null: no recording entries.
        RecordingActions* recordings = nullptr;
        /// Null: no "Settling band…" (which a chart with step reports offers).
        SettlingBandChoice* settlingBand = nullptr;
        /// Null: no "After a lost link" submenu.
        LinkKeepingChoice* linkKeeping = nullptr;
        /// Opens "Alarms…" over the window given; empty: no such entry.
        std::function<void(QWidget*)> alarms = {};
        /// Opens the tuning session's window ("Tune…") over the window given; empty: no such
        /// entry. Enabled while `selfTuneAvailable` says so (connected and not sampling).
        std::function<void(QWidget*)> selfTune = {};
        std::function<bool()> selfTuneAvailable = {};
        /// What writes "Export data…"'s file; empty: CsvExportJob::WriteFile.
        CsvExportJob::Writer csvWriter = {};
    };

    /// Opens on `chart`'s right clicks. `csvTitles` name the chart's series in the CSV header,
    /// in the order of GraphChart::Series(). `chart` must outlive the menu, and so must
    /// `comparison`, the chart's reference curve if it has one.
    ChartMenu(GraphChart& chart, QStringList csvTitles, const Services& services,
              ReferenceCurve* comparison = nullptr);
    /// StopExport(): an export still running is cancelled; its file is not written.
    ~ChartMenu() override;

    /// Shows the menu at `globalPosition`; it returns at once.
    void Open(QPoint globalPosition);

    void ResetZoom();
    void SaveImage();
    void ExportData();
    /// Shows or hides the chart's cursors A and B with the figures between them.
    void ShowCursors(bool shown);
    /// Writes the chart's step-response reports as a text file, where the chart has them.
    void ExportStepReport();
    /// Offers "Tune from this step…" through `tuning`, which must outlive the menu; null: not.
    void SetStepTuning(StepTuning* tuning) { m_tuning = tuning; }
    /// Opens the tuning assistant on the change nearest where the menu was opened.
    void TuneFromStep();

    /// Stops an export under way and waits for it at most CsvExportJob::kStopWait, so that
    /// neither its file nor its temporary file is left; nothing is reported of an export that
    /// stopped, but one the disk still holds is cut off and the operator told so. For the
    /// program's fatal end, which runs no destructor.
    void AbandonExport() { StopExport(); }

    QMenu* Menu() const { return m_menu; }
    /// Whether an export is running; a second waits until it has ended.
    bool Exporting() const { return m_job != nullptr; }
    /// The running export's progress dialog; null when none runs.
    QProgressDialog* ExportProgress() const { return m_progress.get(); }

    /// The entry of that text; null when the menu has none.
    QAction* Action(const QString& text) const;

private:
    void AddRecordingEntries();
    void AddLinkEntries(LinkKeepingChoice& choice);
    void ExportFinished(CsvExportJob::Outcome outcome, const QString& error);
    void StopExport();
    /// The path a save dialog proposes: the window's caption and today's date, with `suffix`.
    QString SuggestedPath(const char* suffix) const;
    bool WriteImage(const QString& path, const QString& format);

    GraphChart& m_chart;
    QStringList m_csvTitles;
    Services m_services;
    QPointer<QMenu> m_menu;
    QAction* m_exportAction = nullptr;
    ReferenceCurve* m_comparison = nullptr;
    QAction* m_recordAction = nullptr;
    QAction* m_removeReferenceAction = nullptr;
    QAction* m_cursorsAction = nullptr;
    QAction* m_reportAction = nullptr;
    QAction* m_bandAction = nullptr;
    QAction* m_tuneAction = nullptr;
    QAction* m_selfTuneAction = nullptr;
    StepTuning* m_tuning = nullptr;
    // The sample (X) under the pointer when the menu was opened.
    std::optional<double> m_menuSample;
    QMenu* m_linkMenu = nullptr;
    QString m_exportPath;
    std::unique_ptr<CsvExportJob> m_job;
    std::unique_ptr<QProgressDialog> m_progress;
};

}  // namespace pidterm
