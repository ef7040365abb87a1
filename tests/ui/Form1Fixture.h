#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ApplicationTitle.h"
#include "CommPortsList.h"
#include "EventLog.h"
#include "ExceptionDisplay.h"
#include "FakeOperator.h"
#include "FakeRegulator.h"
#include "FakeRunClock.h"
#include "FakeSerialChannel.h"
#include "PortDiscovery.h"
#include "RecordingMessageService.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm::test {

/// The control panel with every service faked: the regulator on a fake channel, pauses and boxes
/// recorded in one log, and a fatal end that throws.
class Form1Fixture : public testing::Test {
protected:
    /// A control panel offering `ports` (colon-separated) and the serial devices under sysRoot,
    /// none of this machine's own.
    std::unique_ptr<TForm1> MakeForm(const std::string& ports = "COM3:COM1:COM10") {
        PortDiscoveryOptions options;
        options.sysRoot = sysRoot;
        options.devRoot = devRoot;
        options.extraPorts = ports;
        regulator.AttachTo(channel);
        MessageService& boxes = messageService != nullptr ? *messageService : messages;
        const ControlPanel::Services services{channel,       pause,   processEnd, boxes,
                                              commPortsList, options, recorder};
        auto form = std::make_unique<TForm1>(services, exceptionDisplay, nullptr, &clock);
        tForm = form->T_Form;
        pidForm = form->PID_Form;
        return form;
    }

    /// The form's own controls: its direct children but the graph windows it owns.
    static std::vector<QWidget*> Controls(const QWidget& form) {
        std::vector<QWidget*> controls;
        for (QWidget* child : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow()) controls.push_back(child);
        }
        return controls;
    }

    /// The object names of the form's own controls that are enabled.
    static std::set<std::string> EnabledControls(const QWidget& form) {
        std::set<std::string> names;
        for (const QWidget* control : Controls(form)) {
            if (control->isEnabled()) names.insert(control->objectName().toStdString());
        }
        return names;
    }

    /// What was written to the port, in order.
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const auto& event : log.events) {
            if (event.starts_with("write:")) writes.push_back(event.substr(6));
        }
        return writes;
    }

    /// The log without reads and pauses: opens, writes, purges, closes and boxes.
    std::vector<std::string> Exchanges() const {
        std::vector<std::string> out;
        for (const auto& event : log.WithoutReads()) {
            if (!event.starts_with("pause:")) out.push_back(event);
        }
        return out;
    }

    std::filesystem::path sysRoot = testing::TempDir() + "pidterm-ui-no-such-sys";
    std::filesystem::path devRoot = testing::TempDir() + "pidterm-ui-no-such-dev";
    EventLog log;
    FakeSerialChannel channel{log};
    RecordingPause pause{log};
    ThrowingProcessEnd processEnd;
    RecordingMessageService messages{log};
    // Where the forms made from now on show their boxes instead of `messages`, when set.
    MessageService* messageService = nullptr;
    // What the forms made from now on record their runs with, when set.
    RunRecorder* recorder = nullptr;
    ExceptionDisplay exceptionDisplay{messages,
                                      ApplicationTitle(QCoreApplication::applicationFilePath())};
    CommPortsList commPortsList;
    FakeRegulator regulator;
    /// Each sample 200 ms after the one before, as Timer1 takes them.
    FakeRunClock clock{0.2};
    // The graph windows of the last form made, which owns them.
    TT_Form* tForm = nullptr;
    TPID_Form* pidForm = nullptr;
};

/// Enabled before any connection: the connection group, EXIT and the title text.
inline const std::set<std::string> kUnconnectedEnabled = {"CommPortsBox", "Connect_Button",
                                                          "Exit_Button", "StaticText1"};

/// Every control of the panel.
inline const std::set<std::string> kAllControls = {
    "StaticText1", "Label1",         "Label2",       "Label3",       "Label4",      "Label5",
    "Label6",      "Label7",         "Label8",       "Label9",       "T_Edit",      "RR_Edit",
    "PWM_Edit",    "PG_Edit",        "IG_Edit",      "DG_Edit",      "PL_Edit",     "IL_Edit",
    "DL_Edit",     "Save_Button",    "Start_Button", "Clear_Button", "Stop_Button", "T_CheckBox",
    "P_CheckBox",  "Connect_Button", "CommPortsBox", "Exit_Button",
};

/// Enabled once connected: everything but the connection group.
inline std::set<std::string> ConnectedEnabled() {
    std::set<std::string> names = kAllControls;
    names.erase("Connect_Button");
    names.erase("CommPortsBox");
    return names;
}

}  // namespace pidterm::test
