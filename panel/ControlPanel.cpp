#include "ControlPanel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "Latin1ToUtf8.h"

namespace pidterm {

ControlPanel::ControlPanel(const Services& services, ControlPanelView& view)
    : m_services(services),
      m_view(view),
      m_link(services.channel),
      m_protocol(m_link, services.pause, *this, services.processEnd) {}

// An attempt still running is cut short; its thread frees what it holds when it ends.
ControlPanel::~ControlPanel() {
    StopAttempt();
}

void ControlPanel::Start() {
    FillCommPortsList(m_services.commPortsList, m_services.portOptions, *this);
    m_view.SetPortNames(m_services.commPortsList.Names());
    SetConnected(false);
}

void ControlPanel::Connect() {
    // With nothing selected this asks for index -1 and the list's index error travels on to the
    // exception display: the operator sees why nothing happened.
    const std::string portName = m_services.commPortsList[m_view.SelectedPortIndex()];
    if (!m_protocol.ConnectRegulator(portName)) {
        return;
    }
    SetConnected(true);
    m_view.SetGroupEnabled(ControlGroup::Connection, false);
    m_portName = portName;
    m_stableLink = FindStableLink(m_services.stableLinkFolder, portName);
    m_knownRead = LastRead();
    // The timeline first, so that the graphs redrawn for the new reference show its step.
    Report(RunEvent::Connected(portName, m_knownRead));
    PublishReference();
}

void ControlPanel::Save() {
    // Not restored when the save ends the process on a lost link: there is nothing left to show.
    m_saving = true;
    m_view.SetSaveBusy(true);
    // What the link is about to send: it reads the same fields in the same order.
    ParamsSent sent;
    for (std::size_t i = 0; i < kSaveOrder.size(); ++i)
        sent[i] = GetField(kSaveOrder[i].field);
    m_saveSent = sent;
    m_saveAcknowledged = 0;
    m_setPointTaken.reset();
    try {
        m_protocol.SaveParams();
    } catch (const LinkDropped&) {
        // What was acknowledged has reached the regulator; the rest is never sent on its own.
        m_view.SetSaveBusy(false);
        m_saving = false;
        return;
    }
    m_view.SetSaveBusy(false);
    m_saving = false;
    m_knownRead = LastRead();
    RunEvent event = RunEvent::Save(std::move(sent), m_knownRead);
    if (m_setPointTaken) {
        const double now = m_services.timeline->Clock().Seconds();
        event.sinceSetPointTaken = std::max(now - *m_setPointTaken, 0.0);
    }
    Report(event);
    PublishReference();
}

void ControlPanel::RefreshPorts() {
    if (m_connected) return;
    CommPortsList fresh;
    if (!TryFillCommPortsList(fresh, m_services.portOptions)) return;
    CommPortsList& offered = m_services.commPortsList;
    if (fresh.Names() == offered.Names()) return;  // the box stays as it is, selection and all

    const int selected = m_view.SelectedPortIndex();
    const std::string selectedName =
        selected >= 0 && selected < offered.Count() ? offered[selected] : std::string();
    offered = std::move(fresh);
    m_view.SetPortNames(offered.Names());
    const auto& names = offered.Names();
    const auto same = std::find(names.begin(), names.end(), selectedName);
    if (selected >= 0 && same != names.end()) {
        m_view.SelectPort(static_cast<int>(same - names.begin()));
    }
}

// Called once the link has read all nine values, so the reference never mixes a new set point
// with an old range.
void ControlPanel::PublishReference() {
    m_reference = SetPointReference::Parse(m_reportedSetPoint, m_reportedRange);
    m_view.ShowSetPointReference(m_reference);
}

std::optional<ControlPanel::Reading> ControlPanel::TakeSample() {
    if (m_saving || m_keeper.IsLost()) return std::nullopt;
    Sample sample;
    try {
        sample = m_protocol.QuerySample();
    } catch (const LinkDropped&) {
        return std::nullopt;
    }
    return Reading{sample.Temperature(m_protocol.T_Divisor()), sample.P_Part, sample.I_Part,
                   sample.D_Part};
}

void ControlPanel::Record(const RecordedSample& sample) {
    if (m_services.timeline != nullptr) m_services.timeline->AddSample(sample.temperature);
    if (m_services.recorder != nullptr) {
        m_services.recorder->AddSample(sample);
        ShowRecordingNotice();
    }
    if (m_watcher != nullptr) m_watcher->SampleRecorded(sample);
}

void ControlPanel::Report(const RunEvent& event) {
    if (event.kind == RunEventKind::Start) m_sampling = true;
    if (event.kind == RunEventKind::Stop) m_sampling = false;
    if (m_services.timeline != nullptr) m_services.timeline->AddEvent(event);
    if (m_services.recorder != nullptr) {
        m_services.recorder->AddEvent(event);
        ShowRecordingNotice();
    }
    if (m_watcher != nullptr) m_watcher->EventReported(event);
}

void ControlPanel::ShowRecordingNotice() {
    if (m_services.recorder == nullptr) return;
    std::string notice = m_services.recorder->Notice();
    if (notice == m_notice) return;
    m_notice = std::move(notice);
    m_view.ShowRecordingNotice(m_notice);
}

// The tenth text, T_FracBits, never reaches a field: it is the last token the read left behind.
ParamsRead ControlPanel::LastRead() const {
    ParamsRead read = m_lastRead;
    read[kReadOrder.size()] = m_protocol.Reader().Token();
    return read;
}

void ControlPanel::SetConnected(bool connected) {
    m_connected = connected;
    m_view.SetGroupEnabled(ControlGroup::Parameters, connected);
    m_view.SetGroupEnabled(ControlGroup::Graph, connected);
    m_view.SetGroupEnabled(ControlGroup::Save, connected);
}

void ControlPanel::ShowMessage(const std::string& text, const std::string& caption) {
    std::string shown = Latin1ToUtf8(text);
    if (!m_endNotice.empty()) shown += "\n\n" + std::exchange(m_endNotice, {});
    m_services.messages.ShowMessage(shown, Latin1ToUtf8(caption));
}

void ControlPanel::StopSampling() {
    m_view.StopSamplingTimer();
}

std::string ControlPanel::GetField(ParamField field) {
    return m_view.FieldText(field);
}

void ControlPanel::SetField(ParamField field, const std::string& text) {
    if (field == ParamField::T) m_reportedSetPoint = text;
    if (field == ParamField::RR) m_reportedRange = text;
    const auto at = std::find(kReadOrder.begin(), kReadOrder.end(), field);
    m_lastRead[static_cast<std::size_t>(at - kReadOrder.begin())] = text;
    m_view.SetFieldText(field, text);
}

void ControlPanel::Exit(int code) {
    m_services.processEnd.Exit(code);
    std::terminate();  // not reached: Exit never returns, which the compiler cannot see here
}

void ControlPanel::Refused(const std::string& keyword, const std::string& value,
                           const std::string& answer) {
    m_refused = true;
    Report(RunEvent::Refused(keyword, value, answer));
}

void ControlPanel::Acknowledged(ParamField field) {
    if (m_saving) ++m_saveAcknowledged;
    if (field != ParamField::T || m_services.timeline == nullptr) return;
    m_setPointTaken = m_services.timeline->Clock().Seconds();
}

// The recorder syncs its file at this event: the message and the process end come after, unless
// the operator chose to keep the run. A refused value is not a lost link: the regulator answered.
// Sampling stops and the port is closed before the recorder may wait for a stalled disk, so
// another program can have the port meanwhile; the link stops and closes again, which does
// nothing.
void ControlPanel::LinkLost() {
    m_view.StopSamplingTimer();
    m_link.Close();
    const std::string noticeBefore = m_notice;
    const bool kept = !m_refused && m_connected && m_keeper.Lost(Clock().Steady());
    if (kept && m_saving) {
        // Before the loss, whose sync takes it to the disk too: the run may never come back.
        m_cutSave = RunEvent::SaveCut(m_saveSent, m_saveAcknowledged);
        Report(*m_cutSave);
    }
    Report(RunEvent::Plain(RunEventKind::LinkLost));
    if (!kept) {
        // The lost link's message says it too: with the process ending, no window shows it long.
        if (m_notice != noticeBefore && !m_notice.empty()) m_endNotice = m_notice;
        return;
    }
    KeepRunAfterLoss();
    throw LinkDropped{};
}

void ControlPanel::End() {
    m_link.Close();
    const std::string noticeBefore = m_notice;
    Report(RunEvent::Plain(RunEventKind::End));
    if (m_notice != noticeBefore && !m_notice.empty())
        m_services.messages.ShowMessage(m_notice, "Record runs");
}

}  // namespace pidterm

// The part of a kept run the link lives in: the loss, the attempts, the return and the end.
namespace pidterm {

namespace {

// HH:MM:SS of the local time at `when`.
std::string TimeOfDay(RecordingClock& clock, std::chrono::system_clock::time_point when) {
    const auto unixSeconds =
        std::chrono::floor<std::chrono::seconds>(when.time_since_epoch()).count();
    const std::int64_t local = unixSeconds + std::int64_t{clock.UtcOffsetMinutes(when)} * 60;
    const std::int64_t ofDay = ((local % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}

constexpr std::array<std::string_view, 10> kReadNames = {
    "SET_T", "PG", "IG", "DG", "PL", "IL", "DL", "RR", "PWM_RES", "T_FracBits",
};

// "PG 11 → 20, SET_T 60 → (empty)": each of the ten values that differs, in the order read.
std::string Changes(const ParamsRead& before, const ParamsRead& after) {
    const auto shown = [](const std::string& text) {
        return text.empty() ? std::string("(empty)") : Latin1ToUtf8(text);
    };
    std::string changes;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        if (!changes.empty()) changes += ", ";
        changes +=
            std::string(kReadNames[i]) + " " + shown(before[i]) + " \u2192 " + shown(after[i]);
    }
    return changes;
}

}  // namespace

RecordingClock& ControlPanel::Clock() {
    static SystemRecordingClock system;
    return m_services.clock != nullptr ? *m_services.clock : system;
}

// Sampling has paused and the port is closed (LinkLost); nothing can reach it until the link is
// back: the parameter and graph groups are disabled (STOP too: the way out is "Stop trying").
void ControlPanel::KeepRunAfterLoss() {
    m_view.SetGroupEnabled(ControlGroup::Parameters, false);
    m_view.SetGroupEnabled(ControlGroup::Graph, false);
    m_view.SetGroupEnabled(ControlGroup::Save, false);
    m_lostAtText = TimeOfDay(Clock(), Clock().Wall());
    m_anotherDevice = false;
    PublishLinkNotice();
    m_view.SetRetryTimer(true);
}

void ControlPanel::PublishLinkNotice() {
    std::string notice = "Link lost at " + m_lostAtText + " \u2014 reconnecting";
    if (m_keeper.Attempts() > 0) notice += " (attempt " + std::to_string(m_keeper.Attempts()) + ")";
    notice += "\u2026";
    if (m_anotherDevice) notice += " (another device is on " + m_portName + ")";
    m_view.ShowLinkNotice(notice, true);
}

void ControlPanel::RetryLink() {
    // While an attempt runs no other is due, but the time allowed may run out.
    if (m_attempt && m_attempt->Finished()) EndAttempt();
    switch (m_keeper.Tick(Clock().Steady())) {
        case LinkKeeper::Action::None:
            return;
        case LinkKeeper::Action::GiveUp:
            GiveUp();
        case LinkKeeper::Action::Attempt:
            break;
    }
    // The same name, or the stable link when the device went elsewhere; never a name that now
    // leads to another device.
    const ReconnectPort port = ChooseReconnectPort(m_stableLink, m_portName);
    m_anotherDevice = port.anotherDevice;
    PublishLinkNotice();
    if (port.name.empty()) {
        m_keeper.AttemptEnded(false, Clock().Steady());
        return;
    }
    StartAttempt(port.name);
}

// On a worker with a channel of its own when the program gives one, so that the window stays
// alive through the handshakes on a port that says nothing; else here and now.
void ControlPanel::StartAttempt(const std::string& port) {
    if (!m_services.attemptChannels) {
        m_attempt = std::make_shared<LinkAttempt>(std::make_unique<ChannelSlot>(m_services.channel),
                                                  port, &m_services.pause);
        m_attempt->Run();
        EndAttempt();
        return;
    }
    m_attempt = std::make_shared<LinkAttempt>(m_services.attemptChannels(), port);
    try {
        std::thread([attempt = m_attempt] { attempt->Run(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: a failed attempt, and the next one is due a second later.
        m_attempt.reset();
        m_keeper.AttemptEnded(false, Clock().Steady());
    }
}

void ControlPanel::EndAttempt() {
    const std::shared_ptr<LinkAttempt> attempt = std::exchange(m_attempt, nullptr);
    bool reconnected = attempt->Answered();
    // The names may have moved while the attempt ran: what answered may be another device.
    if (reconnected && !m_stableLink.empty() && !SameDevice(m_stableLink, attempt->Port()))
        reconnected = false;
    m_keeper.AttemptEnded(reconnected, Clock().Steady());
    if (!reconnected) return;  // its channel closes with it
    m_link.Adopt(attempt->TakeChannel());
    m_protocol.TakeOver(attempt->Protocol());
    Resume(attempt->Port(), attempt->Read());
}

// Cancelled, the attempt's pauses and reads return at once: what is left is the read (100 ms)
// or the open under way. Past the limit it is left to end on its own thread, holding nothing of
// the panel.
void ControlPanel::StopAttempt() {
    if (!m_attempt) return;
    m_attempt->Cancel();
    m_attempt->WaitFinished(kAttemptStopLimit);
    m_attempt.reset();
}

void ControlPanel::Resume(const std::string& port, const ParamsRead& read) {
    const std::string changes = Changes(m_knownRead, read);
    for (std::size_t i = 0; i < kReadOrder.size(); ++i)
        SetField(kReadOrder[i], read[i]);
    m_knownRead = read;
    m_view.SetRetryTimer(false);
    m_keeper.Resumed();
    Report(RunEvent::Reconnected(port, read));
    PublishReference();
    m_view.ShowLinkNotice(changes.empty()
                              ? std::string()
                              : "Link back at " + TimeOfDay(Clock(), Clock().Wall()) +
                                    "; the regulator now holds other values: " + changes,
                          false);
    SetConnected(true);
    if (m_sampling) {
        m_view.SetGroupEnabled(ControlGroup::Save, false);
        m_view.StartSamplingTimer();
        Report(RunEvent::Plain(RunEventKind::Start));
    }
    if (m_cutSave) TellCutSave();
}

// Last, once the run goes on: the box waits for the operator, the sampling does not.
void ControlPanel::TellCutSave() {
    const RunEvent cut = *std::exchange(m_cutSave, std::nullopt);
    std::string reached;
    std::string notReached;
    for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
        std::string& list = i < cut.acknowledged ? reached : notReached;
        if (!list.empty()) list += ", ";
        list += std::string(kSaveOrder[i].keyword) + " " +
                (cut.sent[i].empty() ? std::string("(empty)") : Latin1ToUtf8(cut.sent[i]));
    }
    std::string text = "The link was lost during the save, which was not completed.\n";
    text += "Acknowledged by the regulator: " + (reached.empty() ? "none" : reached) + ".\n";
    text += "Not acknowledged: " + (notReached.empty() ? "none" : notReached) + ".\n";
    text += "The fields show what the regulator holds now.";
    m_services.messages.ShowMessage(text, "Save cut off");
}

void ControlPanel::StopTrying() {
    if (!m_keeper.IsLost()) return;
    m_keeper.StopTrying();
    GiveUp();
}

// The end a lost link always had. The recording was synced at the loss and has taken nothing
// since.
void ControlPanel::GiveUp() {
    StopAttempt();
    m_view.SetRetryTimer(false);
    ShowMessage("The communication is lost!", "Commincation Error!");
    m_link.Close();
    Exit(1);
}

}  // namespace pidterm
