#pragma once

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

#include "BackgroundTask.h"
#include "RunTimeline.h"
#include "SettingsStore.h"
#include "TimelineSamples.h"
#include "TuningWindow.h"

class QWidget;

namespace pidterm {

/// "Tune from this step…" for one run shown in graphs (the live run or a reopened one): opens
/// the tuning assistant's window on the set point change the operator pointed at, from the run's
/// timeline and its lines' points as they are at that moment. One window at a time: opening
/// another replaces it.
class StepTuning {
public:
    /// What analyses the run copied at the click, on a thread of its own: TuningSession's
    /// constructor unless a test holds it.
    using Analyser = std::function<TuningSession(const RunSamples&, std::optional<double>, bool,
                                                 const TuningOptions&)>;

    /// `timeline`, the stores of `columns` and `services` must outlive it. `putGains` writes into
    /// the control panel's fields: given for the live run only. No suggestion leaves
    /// `gainRange`, what the regulator's gain fields take.
    StepTuning(const RunTimeline& timeline, const RunColumns& columns,
               const TuningWindow::Services& services, TuningWindow::PutGains putGains = {},
               GainRange gainRange = {}, Analyser analyser = {});

    /// The gain fields' range stored under kGainLeastKey and kGainMostKey (the regulator's
    /// documented 0 to 10000 where none is, or what is stored is not a range of five-character
    /// numbers).
    static GainRange GainRangeFrom(const SettingsStore& settings);
    static const QString kGainLeastKey;
    static const QString kGainMostKey;
    ~StepTuning();
    StepTuning(const StepTuning&) = delete;
    StepTuning& operator=(const StepTuning&) = delete;

    /// Whether the run has a set point change to tune from.
    bool HasStep() const { return !m_timeline.Steps().Reports().empty(); }

    /// Shows the window over `parent`, which owns it, at once, and analyses the change whose
    /// answer holds sample `nearSample` (the latest without one) on a thread of its own: the
    /// analysis (tens of milliseconds) fills the window when it is made. The run is taken as
    /// it is at the call. An analysis still under way for an earlier window is not waited for:
    /// it finishes on its own and is thrown away.
    void Open(std::optional<double> nearSample, QWidget* parent);

    /// Waits at most `limit` for the analysis under way, if any, and shows it in the window;
    /// whether none is left under way.
    bool Finish(std::chrono::milliseconds limit = std::chrono::seconds(30));

    /// The window shown last; null when none is open.
    TuningWindow* Window() const { return m_window.data(); }

private:
    void ShowWhenAnalysed(std::chrono::milliseconds limit);

    const RunTimeline& m_timeline;
    RunColumns m_columns;
    TuningWindow::Services m_services;
    TuningWindow::PutGains m_putGains;
    GainRange m_gainRange;
    Analyser m_analyser;
    QPointer<TuningWindow> m_window;
    BackgroundTask<TuningSession> m_analysis;
    QTimer m_poll;
};

}  // namespace pidterm
