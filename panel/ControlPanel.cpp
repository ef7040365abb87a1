#include "ControlPanel.h"

#include <algorithm>
#include <exception>

#include "Latin1ToUtf8.h"

namespace pidterm {

ControlPanel::ControlPanel(const Services& services, ControlPanelView& view)
    : m_services(services),
      m_view(view),
      m_protocol(services.channel, services.pause, *this, services.processEnd) {}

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
    // The timeline first, so that the graphs redrawn for the new reference show its step.
    Report(RunEvent::Connected(portName, LastRead()));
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
    m_setPointTaken.reset();
    m_protocol.SaveParams();
    m_view.SetSaveBusy(false);
    m_saving = false;
    RunEvent event = RunEvent::Save(std::move(sent), LastRead());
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
    if (m_saving) return std::nullopt;
    const Sample sample = m_protocol.QuerySample();
    return Reading{sample.Temperature(m_protocol.T_Divisor()), sample.P_Part, sample.I_Part,
                   sample.D_Part};
}

void ControlPanel::Record(const RecordedSample& sample) {
    if (m_services.timeline != nullptr) m_services.timeline->AddSample(sample.temperature);
    if (m_services.recorder == nullptr) return;
    m_services.recorder->AddSample(sample);
    ShowRecordingNotice();
}

void ControlPanel::Report(const RunEvent& event) {
    if (m_services.timeline != nullptr) m_services.timeline->AddEvent(event);
    if (m_services.recorder == nullptr) return;
    m_services.recorder->AddEvent(event);
    ShowRecordingNotice();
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
    m_services.messages.ShowMessage(Latin1ToUtf8(text), Latin1ToUtf8(caption));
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
    Report(RunEvent::Refused(keyword, value, answer));
}

void ControlPanel::Acknowledged(ParamField field) {
    if (field != ParamField::T || m_services.timeline == nullptr) return;
    m_setPointTaken = m_services.timeline->Clock().Seconds();
}

// The recorder syncs its file at this event: the message and the process end come after.
void ControlPanel::LinkLost() {
    Report(RunEvent::Plain(RunEventKind::LinkLost));
}

}  // namespace pidterm
