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
    PublishReference();
}

void ControlPanel::Save() {
    // Not restored when the save ends the process on a lost link: there is nothing left to show.
    m_saving = true;
    m_view.SetSaveBusy(true);
    m_protocol.SaveParams();
    m_view.SetSaveBusy(false);
    m_saving = false;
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
    m_view.SetFieldText(field, text);
}

void ControlPanel::Exit(int code) {
    m_services.processEnd.Exit(code);
    std::terminate();  // not reached: Exit never returns, which the compiler cannot see here
}

}  // namespace pidterm
