#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "DetachedFileWrite.h"
#include "FileDialogService.h"
#include "MessageService.h"
#include "SaveFolder.h"
#include "SelfTuneFeed.h"
#include "SelfTuneSession.h"
#include "StepAnalyser.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace pidterm {

/// "Tune…": the tuning session's window. Before the start, the operator's settings (defaults from
/// the set point in force and the readings' noise), the plan the session announces and why it
/// cannot start; while it runs, the phase, the steadiness test, the model's estimates, the
/// suggestions with Accept and Decline, the tries achieved against predicted, and "Stop the
/// session"; at the end the summary, the report written beside the run's recording, and "Export
/// report…". The session does the rest (SelfTuneSession): the window lays it out and hands it
/// the feed's samples from its own event loop, never from inside the panel's tick, and the
/// step's analysis, the try's prediction and the refine's run on a worker thread
/// (WorkerStepAnalyser), off the window's.
///
/// Closing the window while the session runs stops it (SelfTuneStop::WindowClosed), which
/// restores the values in force before it where the link allows.
class SelfTuneWindow final : public QWidget {
    Q_OBJECT

public:
    /// What the window reaches outside it; all must outlive the window.
    struct Services {
        SelfTuneFeed& feed;
        FileDialogService& files;
        MessageService& messages;
        SaveFolder& folder;
        /// The recording of the run under way; empty: none, and no report is written beside it.
        std::function<std::string()> recordingPath = {};
        /// What the gain fields take: a row outside is never saved.
        GainRange gainRange = {};
    };

    /// How often the session's clock is judged between samples (the time limit), milliseconds.
    static constexpr int kTickMs = 1000;
    /// How long the summary waits for the disk to take the report written beside the recording
    /// (on a thread of its own); past it, it says the report may not be there.
    static constexpr int kReportWaitMs = 5000;

    SelfTuneWindow(const Services& services, QWidget* parent = nullptr);
    ~SelfTuneWindow() override;

    /// Fills the settings with their defaults for the values in force now; nothing while a
    /// session runs.
    void ResetSettings();
    /// The settings as the operator gave them.
    SelfTuneSettings Chosen() const;

    /// "Start": a new session with the settings chosen, sampling started.
    void Start();
    /// "Stop the session".
    void StopSession();
    /// Accept: the row selected in the suggestions (the goal's by default).
    void AcceptRow();
    void DeclineRows();
    /// "Export report…": asks for a PDF or text file and writes the report.
    void ExportReport();
    /// EXIT or the program's end while the session runs: it is stopped (SelfTuneStop::Exit), and
    /// the report beside the recording is waited for, at most kReportWaitMs in all.
    void StopForExit();

    /// Hands the session the feed's samples and lost link, then shows what changed. Called from
    /// the event loop after the feed's announcement; nothing while a call into the session is
    /// under way (a save passes events), the samples then wait for the next.
    void Deliver();
    /// The clock between samples, every kTickMs.
    void TickSecond();

    /// The session, the latest one; null before the first start.
    const SelfTuneSession* Session() const { return m_session.get(); }
    bool Running() const;
    /// Where the report was written at the end; empty until the disk took it, or when it was not.
    const QStringList& WrittenReports() const { return m_written; }
    /// Whether the report beside the recording is still being written (at most kReportWaitMs).
    bool WritingReport() const { return m_reportWrite != nullptr; }

    QSpinBox* Working = nullptr;
    QSpinBox* Step = nullptr;
    QDoubleSpinBox* Highest = nullptr;
    QSpinBox* Longest = nullptr;
    QComboBox* Goal = nullptr;
    QCheckBox* TryGains = nullptr;
    QCheckBox* GoOn = nullptr;
    QLabel* Plan = nullptr;
    QLabel* Problem = nullptr;
    QPushButton* Start_Button = nullptr;
    QPushButton* Stop_Button = nullptr;
    QLabel* PhaseText = nullptr;
    QLabel* RestText = nullptr;
    QTableWidget* Estimates = nullptr;
    QTableWidget* Suggestions = nullptr;
    QPushButton* Accept_Button = nullptr;
    QPushButton* Decline_Button = nullptr;
    QTableWidget* Tries = nullptr;
    QPlainTextEdit* SummaryText = nullptr;
    QPushButton* Export_Button = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* MakeSettings();
    QWidget* MakeProgress();
    void SettingsChanged();
    void StepChanged();
    /// Runs `call` on the session unless a call is under way; then shows what changed.
    template <typename Call>
    void IntoSession(Call call);
    void Refresh();
    void ShowEstimates();
    void ShowSuggestions();
    void ShowTries();
    void Ended();
    void ReportWritten();

    Services m_services;
    // The step's analysis on a worker thread, one per session (a result outstanding never
    // reaches the next); gone after its session, waiting at most for the one analysis under way.
    std::unique_ptr<WorkerStepAnalyser> m_analyser;
    std::unique_ptr<SelfTuneSession> m_session;
    QTimer* m_tick = nullptr;
    bool m_inSession = false;     // a call into the session is under way
    bool m_deliverAgain = false;  // samples came meanwhile
    bool m_deliverQueued = false;
    bool m_highestTyped = false;  // the operator's highest allowed is never changed for them
    bool m_filling = false;       // the defaults are being put in
    bool m_ended = false;         // the end was shown
    int m_shownAnalyses = 0;      // the session's AnalysesGiven() the suggestions show
    SelfTunePhase m_shownPhase = SelfTunePhase::AtRest;
    QStringList m_written;
    // The report beside the recording, on its writer's thread, and how long it has been waited for.
    std::unique_ptr<DetachedFileWrite> m_reportWrite;
    QTimer* m_reportPoll = nullptr;
    int m_reportWaited = 0;
    QString m_summary;
};

/// The phase as the window names it.
QString PhaseTitle(SelfTunePhase phase);

}  // namespace pidterm
