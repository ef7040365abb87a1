#pragma once

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "FileDialogService.h"
#include "MessageService.h"
#include "SaveFolder.h"
#include "SimcResuggestion.h"
#include "TuningSession.h"

class QCPGraph;
class QCustomPlot;
class QLabel;
class QPushButton;
class QSlider;
class QTableWidget;

namespace pidterm {

/// The tuning assistant's window for one set point change: the regulator's law read from the
/// run, the oven's model and its fit (or why no gains are given), the suggestions with their
/// predicted rise time, overshoot and settling time beside the measured step, the measured and
/// predicted steps drawn together, and SIMC's closed-loop time on a slider from tight to smooth.
/// "Copy" puts the analysis as text on the clipboard, "Export…" writes it to a file, and on a
/// live run "Put in the fields" writes the chosen suggestion's gains into the control panel's
/// fields (nothing is sent: the operator presses SAVE). It lays out its TuningSession and
/// forwards to it.
class TuningWindow final : public QWidget {
    Q_OBJECT

public:
    /// Where Export asks for a file and reports a failure; all must outlive the window.
    struct Services {
        FileDialogService& files;
        MessageService& messages;
        SaveFolder& folder;
    };
    /// Writes gains into the control panel's fields; empty for a reopened run.
    using PutGains = std::function<void(const GainTexts&)>;

    TuningWindow(TuningSession session, const Services& services, PutGains putGains,
                 QWidget* parent = nullptr);
    ~TuningWindow() override;

    const TuningSession& Session() const { return m_session; }
    /// Shows `session` instead of the one shown: the analysis once it is made.
    void SetSession(TuningSession session);

    void Copy();
    void Export();
    void PutInFields();
    /// SIMC's closed-loop time moved: its row and curve again, once suggested on a thread of
    /// their own (positions moved to meanwhile coalesced into the latest).
    void ClosedLoopMoved(int position);
    /// Waits at most `limit` for SIMC suggested again and shows it; whether nothing is left
    /// under way.
    bool FinishSuggesting(std::chrono::milliseconds limit);
    void RowChosen(int row);

    QLabel* Heading = nullptr;
    QLabel* LawLabel = nullptr;
    QLabel* ModelLabel = nullptr;
    QTableWidget* Suggestions = nullptr;
    QCustomPlot* Plot = nullptr;
    QSlider* ClosedLoopSlider = nullptr;
    QLabel* ClosedLoopLabel = nullptr;
    QPushButton* Copy_Button = nullptr;
    QPushButton* Export_Button = nullptr;
    QPushButton* PutInFields_Button = nullptr;
    QPushButton* Close_Button = nullptr;

private:
    QWidget* MakeSummary();
    QWidget* MakeSliderRow();
    QWidget* MakeButtonRow();
    void MakePlot();
    void FillTable();
    void DrawCurves();
    void UpdateActions();
    void ShowSummary();
    void ShowSuggestedAgain(std::chrono::milliseconds limit);

    TuningSession m_session;
    Services m_services;
    PutGains m_putGains;
    QCPGraph* m_measured = nullptr;
    std::vector<QCPGraph*> m_predicted;
    SimcResuggestion m_resuggestion;
    QTimer m_poll;
};

}  // namespace pidterm
