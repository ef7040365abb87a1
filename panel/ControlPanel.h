#pragma once

#include <cstdint>
#include <optional>

#include "CommPortsList.h"
#include "ControlPanelView.h"
#include "LinkKeeper.h"
#include "MessageService.h"
#include "PortDiscovery.h"
#include "RecordingClock.h"
#include "RegulatorProtocol.h"
#include "RunRecorder.h"
#include "RunTimeline.h"
#include "RunWatcher.h"
#include "StableLink.h"

namespace pidterm {

/// The control panel's logic: the port list, filled at start-up and read again whenever the
/// operator opens it before connecting; connecting and saving with the enable states they switch;
/// the set point reference of the temperature graph; and the operator side the link talks to. It
/// drives a ControlPanelView and never touches a widget, so tests can run it against any view.
class ControlPanel final : public OperatorSide, public PortDiscoveryFailure {
public:
    /// What the panel talks to; every reference must outlive the panel.
    struct Services {
        SerialChannel& channel;
        Pause& pause;
        ProcessEnd& processEnd;
        MessageService& messages;
        CommPortsList& commPortsList;  ///< filled by Start() and RefreshPorts(), read by Connect()
        PortDiscoveryOptions portOptions;
        /// Takes the samples and events of each run; none, and nothing is recorded.
        RunRecorder* recorder = nullptr;
        /// Takes the samples and events too, for the graphs; none, and nothing is kept. Its clock
        /// also times a save's set point, for the timeline and the recorder alike.
        RunTimeline* timeline = nullptr;
        /// The clock of a lost link: when it was lost, when to try again and give up. None, and
        /// the machine's clock is read.
        RecordingClock* clock = nullptr;
        /// Where a port's stable link is looked for at connecting, to be tried too when the port
        /// comes back under another name; empty, and none is.
        std::string stableLinkFolder = DefaultStableLinkFolder();
    };

    ControlPanel(const Services& services, ControlPanelView& view);
    ControlPanel(const ControlPanel&) = delete;
    ControlPanel& operator=(const ControlPanel&) = delete;

    /// Fills the port list and the port box (first port selected), then disables the parameter
    /// group, the graph group and Save_Button. Ends the process when the ports cannot be listed.
    void Start();

    /// Connects through the port selected in the port box. On success the parameters are in the
    /// fields and everything but the connection group is enabled; on failure the operator has
    /// been told why and nothing changes. With nothing selected the port list's index error
    /// (ListIndexError) escapes.
    void Connect();

    /// Saves the field texts into the regulator and re-reads them, with the hourglass over
    /// Save_Button meanwhile. A save that is not acknowledged ends the process.
    void Save();

    /// Reads the port list again, for the port box that is about to drop down, so that an adapter
    /// plugged in since start-up is offered. The selection stays on the same port name while it
    /// is listed, else goes to the first. A list that cannot be read keeps the one offered; once
    /// connected nothing changes.
    void RefreshPorts();

    /// The set point and regulation range the regulator reported at the last connect or save's
    /// re-read; nothing before that or when either is not a number. What the operator has typed
    /// and not saved never counts.
    const std::optional<SetPointReference>& Reference() const { return m_reference; }

    /// One sample as the graphs plot it: the temperature scaled by the divisor of the last
    /// parameter read, and the three constituents.
    struct Reading {
        double temperature = 0;  ///< T_Int + T_Frac / T_Divisor
        std::int32_t P_Part = 0;
        std::int32_t I_Part = 0;
        std::int32_t D_Part = 0;
    };

    /// One GET exchange for the sampling that runs on top of a connection. Nothing, and no
    /// exchange, while a save is under way: the save's event pass may deliver a tick. A sample
    /// whose answer cannot be read ends the process.
    std::optional<Reading> TakeSample();

    /// Hands a sample to the timeline and the recorder, and shows the recording notice when it
    /// changed.
    void Record(const RecordedSample& sample);

    /// Hands an event to the timeline and the recorder, and shows the recording notice when it
    /// changed. The panel
    /// reports the connection, saves, refusals and the lost link itself; sampling and the
    /// program's end are reported by their owners.
    void Report(const RunEvent& event);

    /// Told of each sample and event after the timeline and the recorder (the alarms); null,
    /// and nobody is. It must outlive the panel or be taken away first.
    void SetWatcher(RunWatcher* watcher) { m_watcher = watcher; }

    /// Shows the recorder's notice when it changed, as a sample or event does: for a change
    /// that comes between them (recording switched off).
    void ShowRecordingNotice();

    /// What a lost link does: by default the message and the end; with `reconnect` the run is
    /// kept while the port is tried again every second, for at most `giveUpAfter`.
    void SetLinkKeeping(const LinkKeeper::Settings& settings) { m_keeper.SetSettings(settings); }
    const LinkKeeper& Keeper() const { return m_keeper; }

    /// While a kept link is lost, called several times a second (ControlPanelView::SetRetryTimer;
    /// a call a little before an attempt is due makes none, and the attempt waits for the next
    /// call): tries the port again when an attempt is due (open, configure, handshake,
    /// GET_ALL_PARAMS, then the port's stable link if it now leads elsewhere); once it answers,
    /// the fields show what the regulator holds, what changed is told, and sampling goes on if it
    /// ran. When the time allowed has run out, the lost link's message follows and the process
    /// ends.
    void RetryLink();

    /// "Stop trying": the lost link's message and the end, now. Nothing while the link is not
    /// lost.
    void StopTrying();

    // OperatorSide and PortDiscoveryFailure
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void StopSampling() override;
    std::string GetField(ParamField field) override;
    void SetField(ParamField field, const std::string& text) override;
    [[noreturn]] void Exit(int code) override;
    void Refused(const std::string& keyword, const std::string& value,
                 const std::string& answer) override;
    void LinkLost() override;
    void Acknowledged(ParamField field) override;

private:
    void SetConnected(bool connected);
    void PublishReference();
    ParamsRead LastRead() const;
    void KeepRunAfterLoss();
    bool TryPort(const std::string& name);
    void Resume(const std::string& port);
    void PublishLinkNotice();
    [[noreturn]] void GiveUp();
    RecordingClock& Clock();

    // Unwinds a sample or a save whose link was lost while the run is kept.
    struct LinkDropped {};
    // Unwinds a reconnect attempt whose answer broke off.
    struct AttemptFailed {};

    Services m_services;
    ControlPanelView& m_view;
    RunWatcher* m_watcher = nullptr;
    RegulatorProtocol m_protocol;
    bool m_connected = false;
    bool m_saving = false;
    // The set point and range texts as the link last wrote them into the fields.
    std::string m_reportedSetPoint;
    std::string m_reportedRange;
    std::optional<SetPointReference> m_reference;
    // The nine texts of the last parameter read, in the order they were read.
    ParamsRead m_lastRead;
    std::string m_notice;
    // When the regulator acknowledged the set point of the save under way, on the timeline's
    // clock.
    std::optional<double> m_setPointTaken;

    // The lost link kept, when the operator chose so.
    LinkKeeper m_keeper;
    bool m_sampling = false;    // START reported and no STOP since
    bool m_refused = false;     // a refused value: the loss that follows is never kept
    bool m_attempting = false;  // a reconnect attempt runs: no box, the values are held back
    std::string m_portName;     // as connected
    std::string m_stableLink;   // the port's stable link at connecting; empty for none
    ParamsRead m_knownRead;     // the ten values of the last read the run took in
    ParamsRead m_attemptRead;   // the values an attempt read
    std::string m_lostAtText;   // the time of day of the loss, HH:MM:SS
};

}  // namespace pidterm
