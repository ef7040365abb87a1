#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ControlPanelView.h"

namespace pidterm::test {

/// The control panel's window for tests that drive the panel's logic without one: the nine fields
/// in a map, the first port always selected, and in the log what sampling and connecting switch:
/// "save-off" and "save-on" (Save_Button), "connected" (the connection group disabled),
/// "timer-start" and "timer-stop" (Timer1). `duringSave` runs inside a save, as the save's event
/// pass would run whatever is due.
class RecordingView final : public ControlPanelView {
public:
    /// Records into any log with Add(std::string); `log` must outlive the view.
    template <typename Log>
    explicit RecordingView(Log& log)
        : m_record([&log](std::string event) { log.Add(std::move(event)); }) {}

    std::map<ParamField, std::string> fields;
    std::function<void()> duringSave;

    void SetPortNames(const std::vector<std::string>&) override {}
    int SelectedPortIndex() const override { return 0; }
    void SelectPort(int) override {}
    void SetGroupEnabled(ControlGroup group, bool enabled) override {
        if (group == ControlGroup::Save) m_record(enabled ? "save-on" : "save-off");
        if (group == ControlGroup::Connection && !enabled) m_record("connected");
    }
    void SetSaveBusy(bool busy) override {
        if (busy && duringSave) duringSave();
    }
    std::string FieldText(ParamField field) const override { return fields.at(field); }
    void SetFieldText(ParamField field, const std::string& bytes) override {
        fields[field] = bytes;
    }
    void StartSamplingTimer() override { m_record("timer-start"); }
    void StopSamplingTimer() override { m_record("timer-stop"); }
    void ShowSetPointReference(const std::optional<SetPointReference>&) override {}
    void ShowRecordingNotice(const std::string& notice) override { m_record("notice:" + notice); }

    /// Every lost-link notice shown, and whether the retry timer runs.
    std::vector<std::string> linkNotices;
    bool retryTimer = false;
    void ShowLinkNotice(const std::string& notice, bool) override { linkNotices.push_back(notice); }
    void SetRetryTimer(bool running) override { retryTimer = running; }

private:
    std::function<void(std::string)> m_record;
};

}  // namespace pidterm::test
