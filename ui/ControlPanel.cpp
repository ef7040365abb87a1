#include "ControlPanel.h"

#include <QString>
#include <exception>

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
}

void ControlPanel::Save() {
    // Not restored when the save ends the process on a lost link: there is nothing left to show.
    m_saving = true;
    m_view.SetSaveBusy(true);
    m_protocol.SaveParams();
    m_view.SetSaveBusy(false);
    m_saving = false;
}

std::optional<Sample> ControlPanel::TakeSample() {
    if (m_saving) return std::nullopt;
    return m_protocol.QuerySample();
}

void ControlPanel::SetConnected(bool connected) {
    m_view.SetGroupEnabled(ControlGroup::Parameters, connected);
    m_view.SetGroupEnabled(ControlGroup::Graph, connected);
    m_view.SetGroupEnabled(ControlGroup::Save, connected);
}

void ControlPanel::ShowMessage(const std::string& text, const std::string& caption) {
    m_services.messages.ShowMessage(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
        QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

void ControlPanel::StopSampling() {
    m_view.StopSamplingTimer();
}

std::string ControlPanel::GetField(ParamField field) {
    return m_view.FieldText(field);
}

void ControlPanel::SetField(ParamField field, const std::string& text) {
    m_view.SetFieldText(field, text);
}

void ControlPanel::Exit(int code) {
    m_services.processEnd.Exit(code);
    std::terminate();  // not reached: Exit never returns, which the compiler cannot see here
}

}  // namespace pidterm
