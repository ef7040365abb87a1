#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ParamField.h"
#include "SetPointReference.h"

namespace pidterm {

/// The control groups whose enable state follows the connection.
enum class ControlGroup {
    Parameters,  ///< the nine parameter labels and the nine edit fields
    Graph,       ///< Start_Button, Clear_Button, Stop_Button, T_CheckBox, P_CheckBox
    Save,        ///< Save_Button
    Connection,  ///< Connect_Button, CommPortsBox
};

/// What the control panel's logic needs of its window.
class ControlPanelView {
public:
    virtual ~ControlPanelView() = default;

    /// Shows `names` in the port box in this order and selects the first; nothing is selected
    /// when there are none.
    virtual void SetPortNames(const std::vector<std::string>& names) = 0;

    /// The index selected in the port box, -1 when nothing is selected.
    virtual int SelectedPortIndex() const = 0;

    /// Selects the port box's item at `index` (< the number of names shown); -1 selects none.
    virtual void SelectPort(int index) = 0;

    virtual void SetGroupEnabled(ControlGroup group, bool enabled) = 0;

    /// Shows the hourglass over Save_Button while `busy`; the other controls keep their cursor.
    virtual void SetSaveBusy(bool busy) = 0;

    /// The field's text as bytes, one Latin-1 character per byte.
    virtual std::string FieldText(ParamField field) const = 0;

    /// Shows `bytes` in the field, one Latin-1 character per byte, whatever their length.
    virtual void SetFieldText(ParamField field, const std::string& bytes) = 0;

    /// Starts Timer1; a running timer keeps its period.
    virtual void StartSamplingTimer() = 0;

    /// Stops Timer1; a stopped timer stays stopped.
    virtual void StopSamplingTimer() = 0;

    /// Shows the set point and the regulation range on the temperature graph, or hides them when
    /// there are none.
    virtual void ShowSetPointReference(const std::optional<SetPointReference>& reference) = 0;

    /// Shows the recorder's notice ("Recording stopped: <reason>") on both graphs; an empty
    /// notice takes it away.
    virtual void ShowRecordingNotice(const std::string& notice) = 0;

    /// Shows the lost link's notice ("Link lost at 14:05:09 — reconnecting (attempt 3)…", UTF-8)
    /// on the panel and both graphs, with "Stop trying" on the panel while `retrying`; an empty
    /// notice takes it away. Only when the operator chose to keep the run after a lost link.
    virtual void ShowLinkNotice(const std::string& notice, bool retrying) {
        (void)notice, (void)retrying;
    }

    /// Starts or stops the timer that calls ControlPanel::RetryLink several times a second.
    virtual void SetRetryTimer(bool running) { (void)running; }
};

}  // namespace pidterm
