#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ChannelSlot.h"
#include "CommPortsList.h"
#include "ControlPanelView.h"
#include "LinkAttempt.h"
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
        /// Makes the channel of each reconnect attempt, which then runs on a thread of its own
        /// so that the window stays alive; none, and attempts run on the calling thread through
        /// `channel`, where a test steps them.
        std::function<std::unique_ptr<SerialChannel>()> attemptChannels = {};
    };

    /// How long "Stop trying", the time run out or the panel's end wait for an attempt under way
    /// to stop: cancelled, it ends within the 100 ms read or the open it is in.
    static constexpr std::chrono::milliseconds kAttemptStopLimit{500};

    ControlPanel(const Services& services, ControlPanelView& view);
    ~ControlPanel() override;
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
    /// reports the connection, saves, refusals, the lost link and the program's end (End())
    /// itself; sampling is reported by its owner.
    void Report(const RunEvent& event);

    /// The program's end: closes the port, then reports END, for which the recorder may wait a
    /// while for the disk. When the recorder's notice changed with it (the last rows may not be
    /// on disk, recording failed), the operator is told in a box before the process ends.
    void End();
    /// Told of each sample and event after the timeline and the recorder (the alarms); null,
    /// and nobody is. It must outlive the panel or be taken away first.
    void SetWatcher(RunWatcher* watcher) { m_watcher = watcher; }

    /// Shows the recorder's notice when it changed, as a sample or event does: for a change
    /// that comes between them (recording switched off).
    void ShowRecordingNotice();

    /// What a lost link does: by default the message and the end; with `reconnect` the run is
    /// kept while the port is tried again every second, for at most `giveUpAfter`. A change made
    /// during a loss applies from the next loss.
    void SetLinkKeeping(const LinkKeeper::Settings& settings) { m_keeper.SetSettings(settings); }
    const LinkKeeper& Keeper() const { return m_keeper; }

    /// While a kept link is lost, called several times a second (ControlPanelView::SetRetryTimer;
    /// a call a little before an attempt is due makes none, and the attempt waits for the next
    /// call): tries the port again when an attempt is due, a second after the last one ended
    /// (open, configure, handshake, GET_ALL_PARAMS). With `attemptChannels` the attempt runs on a
    /// worker and returns at once, and a later call takes its result; without, it runs here.
    /// Where the port had a stable link at connecting, only a name that leads to the link's
    /// device is tried: the port's own while it does, else the link, and the notice says when
    /// another device took the port's name. Once it answers, the fields show what the regulator
    /// holds, what changed is told, and sampling goes on if it ran; a save the loss cut off is
    /// told then, naming the values that reached the regulator and those that did not (recorded
    /// as SAVE_CUT at the loss). When the time allowed has run out, the lost link's message
    /// follows and the process ends.
    void RetryLink();

    /// While a kept link is lost: sampling goes on once it is back, as it does after a loss
    /// while sampling ran, though STOP was the last of START and STOP (a save the loss cut off,
    /// made between the two). Nothing is reported now.
    void SampleWhenLinkBack() {
        if (m_keeper.IsLost()) m_sampling = true;
    }

    /// "Stop trying": the lost link's message and the end, now (after at most kAttemptStopLimit
    /// for an attempt under way). Nothing while the link is not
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
    void StartAttempt(const std::string& port);
    void EndAttempt();
    void StopAttempt();
    void Resume(const std::string& port, const ParamsRead& read);
    void TellCutSave();
    void PublishLinkNotice();
    [[noreturn]] void GiveUp();
    RecordingClock& Clock();

    // Unwinds a sample or a save whose link was lost while the run is kept.
    struct LinkDropped {};

    Services m_services;
    ControlPanelView& m_view;
    // The link's channel: the one given, or the one the last reconnect attempt handed over.
    ChannelSlot m_link;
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
    // The recorder's notice that came with a lost link, for the lost link's message.
    std::string m_endNotice;
    // When the regulator acknowledged the set point of the save under way, on the timeline's
    // clock.
    std::optional<double> m_setPointTaken;

    // The lost link kept, when the operator chose so.
    LinkKeeper m_keeper;
    bool m_sampling = false;       // START reported and no STOP since
    bool m_refused = false;        // a refused value: the loss that follows is never kept
    std::string m_portName;        // as connected
    std::string m_stableLink;      // the port's stable link at connecting; empty for none
    bool m_anotherDevice = false;  // the port's name leads to a device not the stable link's
    ParamsRead m_knownRead;        // the ten values of the last read the run took in
    std::shared_ptr<LinkAttempt> m_attempt;  // the reconnect attempt under way
    std::string m_lostAtText;                // the time of day of the loss, HH:MM:SS
    // The save under way: its texts and how many of them the regulator acknowledged.
    ParamsSent m_saveSent;
    std::size_t m_saveAcknowledged = 0;
    // A save the loss cut off, told at the return.
    std::optional<RunEvent> m_cutSave;
};

}  // namespace pidterm
