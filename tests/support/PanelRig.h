#pragma once

#include <optional>
#include <string>

#include "CommPortsList.h"
#include "ControlPanel.h"
#include "EventLog.h"
#include "FakeOperator.h"
#include "FakeRegulator.h"
#include "FakeSerialChannel.h"
#include "OnlyPort.h"
#include "RecordingClock.h"
#include "RecordingMessageService.h"
#include "RecordingSeries.h"
#include "RecordingView.h"
#include "SamplingController.h"

namespace pidterm::test {

/// What a suite gives PanelRig's panel besides the fakes; what it leaves out is the rig's own
/// (`end`, `pause`), the machine's clock, no recorder, no timeline.
struct PanelWiring {
    ProcessEnd* end = nullptr;
    Pause* pause = nullptr;
    RunRecorder* recorder = nullptr;
    RunTimeline* timeline = nullptr;
    RecordingClock* clock = nullptr;
    /// Where stable links are looked for; none, the panel's default.
    std::optional<std::string> stableLinkFolder = {};
    /// The only port offered.
    std::string port = "COM1";
};

/// The control panel's logic and the sampling wired to fakes that all write into one `log`: the
/// fake regulator on the fake channel (port "COM1", the only one offered, unless told otherwise), a
/// pause that never sleeps, a process end that throws, the recording view, message service and four
/// series. A suite's fixture derives from it and connects with what it varies: the process end, the
/// pause, the run's recorder, the timeline, the clock of a lost link.
class PanelRig {
public:
    /// Attaches the regulator to the channel and makes the panel, not yet started.
    void MakePanel(const PanelWiring& wiring) {
        regulator.AttachTo(channel);
        ControlPanel::Services services{channel,
                                        wiring.pause ? *wiring.pause : pause,
                                        wiring.end ? *wiring.end : end,
                                        messages,
                                        ports,
                                        OnlyPort(wiring.port),
                                        wiring.recorder,
                                        wiring.timeline};
        services.clock = wiring.clock;
        if (wiring.stableLinkFolder) services.stableLinkFolder = *wiring.stableLinkFolder;
        panel.emplace(services, view);
    }

    /// Starts the panel made, connects to the regulator and makes the sampling.
    void StartAndConnect() {
        panel->Start();
        panel->Connect();
        sampling.emplace(
            *panel, view,
            SamplingController::Series{temperature, proportional, integral, derivative});
    }

    /// Both of the above.
    void ConnectPanel(const PanelWiring& wiring) {
        MakePanel(wiring);
        StartAndConnect();
    }

    EventLog log;
    FakeSerialChannel channel{log};
    RecordingPause pause{log};
    ThrowingProcessEnd end;
    RecordingMessageService messages{log};
    CommPortsList ports;
    FakeRegulator regulator;
    RecordingView view{log};
    RecordingSeries temperature{log, "T"}, proportional{log, "P"}, integral{log, "I"},
        derivative{log, "D"};
    std::optional<ControlPanel> panel;
    std::optional<SamplingController> sampling;
};

}  // namespace pidterm::test
