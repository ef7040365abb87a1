#pragma once

#include <QPointer>
#include <QTimer>
#include <future>
#include <optional>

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
    /// `timeline`, the stores of `columns` and `services` must outlive it. `putGains` writes into
    /// the control panel's fields: given for the live run only. No suggestion leaves
    /// `gainRange`, what the regulator's gain fields take.
    StepTuning(const RunTimeline& timeline, const RunColumns& columns,
               const TuningWindow::Services& services, TuningWindow::PutGains putGains = {},
               GainRange gainRange = {});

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
    /// it is at the call.
    void Open(std::optional<double> nearSample, QWidget* parent);

    /// Waits for the analysis under way, if any, and shows it in the window.
    void Finish();

    /// The window shown last; null when none is open.
    TuningWindow* Window() const { return m_window.data(); }

private:
    void ShowWhenAnalysed();

    const RunTimeline& m_timeline;
    RunColumns m_columns;
    TuningWindow::Services m_services;
    TuningWindow::PutGains m_putGains;
    GainRange m_gainRange;
    QPointer<TuningWindow> m_window;
    std::future<TuningSession> m_analysis;
    QTimer m_poll;
};

}  // namespace pidterm
