#pragma once

#include <memory>
#include <vector>

#include "ControlPanel.h"
#include "ControlPanelView.h"
#include "ExceptionDisplay.h"
#include "OuterSizedWindow.h"
#include "PortComboBox.h"
#include "ProcessEnd.h"
#include "RunTimeline.h"
#include "SamplingController.h"
#include "TuningSession.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pidterm {

class TPID_Form;
class TT_Form;

/// The control panel, the program's main window: a fixed layout of the regulator's nine
/// parameters, the connection, save, graph and exit controls, and Timer1. It lays out the
/// controls and forwards their events to its ControlPanel and SamplingController; closing it ends
/// the application.
///
/// It owns the two graph windows, T_Form and PID_Form: windows of their own, shown and hidden by
/// the check boxes, with no task-bar entries of their own. Every handler runs through one guard
/// that shows an escaping std::exception on the exception display, so that no exception unwinds
/// through Qt.
class TForm1 final : public OuterSizedWindow, private ControlPanelView {
    Q_OBJECT

public:
    /// Builds the window and its two graph windows (none shown) and runs FormCreate.
    /// `exceptionDisplay` must outlive it, and so must `clock`, which times the samples and
    /// events the graphs show (the machine's steady clock when null).
    TForm1(const ControlPanel::Services& services, ExceptionDisplay& exceptionDisplay,
           QWidget* parent = nullptr, RunClock* clock = nullptr);

    /// Fills the port list and the port box and disables everything that needs a connection.
    void FormCreate();
    void Connect_ButtonClick();
    /// Reads the port list again as the port box drops down.
    void CommPortsBoxDropDown();
    void Save_ButtonClick();
    /// Closes the window, which ends the application.
    void Exit_ButtonClick();
    void Start_ButtonClick();
    void Stop_ButtonClick();
    void Clear_ButtonClick();
    void Timer1Timer();
    /// Shows T_Form 25 pixels right of and below the panel's frame, or hides it.
    void T_CheckBoxClick();
    /// Shows PID_Form 50 pixels right of and below the panel's frame, or hides it.
    void P_CheckBoxClick();

    /// Writes a suggestion's gains into PG_Edit, IG_Edit and DG_Edit; nothing is sent until SAVE.
    void PutGains(const GainTexts& gains);
    /// Writes `text` into a parameter field as typing would; nothing is sent until SAVE.
    void PutField(ParamField field, const std::string& text) { SetFieldText(field, text); }

    /// Makes `control` follow Save_Button's enabled state from now on: enabled while connected
    /// and not sampling (a button that saves for the operator, "Tune…").
    void AddToSaveGroup(QWidget* control);

    ControlPanel& Panel() { return m_panel; }
    SamplingController& Sampling() { return *m_sampling; }
    const RunTimeline& Timeline() const { return m_timeline; }
    /// The settling band of the step reports from the next set point change on.
    void SetStepResponseSettings(const StepResponseSettings& settings) {
        m_timeline.SetStepResponseSettings(settings);
    }

    /// The temperature graph window; closing it unticks T_CheckBox.
    TT_Form* T_Form = nullptr;
    /// The PID constituents graph window; closing it unticks P_CheckBox.
    TPID_Form* PID_Form = nullptr;

    QLabel* StaticText1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* T_Edit = nullptr;
    QLineEdit* RR_Edit = nullptr;
    QLineEdit* PWM_Edit = nullptr;
    QLineEdit* PG_Edit = nullptr;
    QLineEdit* IG_Edit = nullptr;
    QLineEdit* DG_Edit = nullptr;
    QLineEdit* PL_Edit = nullptr;
    QLineEdit* IL_Edit = nullptr;
    QLineEdit* DL_Edit = nullptr;
    QPushButton* Save_Button = nullptr;
    QPushButton* Start_Button = nullptr;
    QPushButton* Clear_Button = nullptr;
    QPushButton* Stop_Button = nullptr;
    QCheckBox* T_CheckBox = nullptr;
    QCheckBox* P_CheckBox = nullptr;
    QPushButton* Connect_Button = nullptr;
    PortComboBox* CommPortsBox = nullptr;
    QPushButton* Exit_Button = nullptr;
    /// Drives sampling: one tick per kSamplingPeriod, stopped until sampling starts.
    QTimer* Timer1 = nullptr;
    /// While a kept link is lost: its notice, "Stop trying", and the timer of the attempts. The
    /// notice and the button are made at the first lost link kept (null until then), below the
    /// panel's own controls.
    QLabel* LinkNotice = nullptr;
    QPushButton* StopTrying_Button = nullptr;
    QTimer* RetryTimer = nullptr;
    /// The recording's notice ("Recording stopped: …"), as the graph windows show it; null until
    /// the first.
    QLabel* RecordingNotice = nullptr;
    void RetryTimerTimer();
    void StopTrying_ButtonClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    /// The fatal end the link and the port list meet, which first gives up the graphs' exports
    /// under way: the process then ends without running a destructor, and their temporary files
    /// would stay behind.
    class FatalEnd final : public ProcessEnd {
    public:
        FatalEnd(TForm1& form, ProcessEnd& end) : m_form(form), m_end(end) {}
        [[noreturn]] void Exit(int code) override;

    private:
        TForm1& m_form;
        ProcessEnd& m_end;
    };

    void CreateLabels();
    void CreateEdits();
    void CreateButtons();
    void SetTabOrder();
    void ConnectHandlers();
    void CreateGraphWindows();
    void ShowGraphWindow(OuterSizedWindow* window, const QCheckBox* box, int offset);

    /// Runs `handler`; a std::exception that escapes it goes to the exception display.
    template <typename Handler>
    void Guarded(Handler handler);

    QLineEdit* FieldEdit(ParamField field) const;
    std::vector<QWidget*> GroupControls(ControlGroup group) const;

    // ControlPanelView
    void SetPortNames(const std::vector<std::string>& names) override;
    int SelectedPortIndex() const override;
    void SelectPort(int index) override;
    void SetGroupEnabled(ControlGroup group, bool enabled) override;
    void SetSaveBusy(bool busy) override;
    std::string FieldText(ParamField field) const override;
    void SetFieldText(ParamField field, const std::string& bytes) override;
    void StartSamplingTimer() override;
    void StopSamplingTimer() override;
    void ShowSetPointReference(const std::optional<SetPointReference>& reference) override;
    void ShowRecordingNotice(const std::string& notice) override;
    void ShowLinkNotice(const std::string& notice, bool retrying) override;
    void SetRetryTimer(bool running) override;
    void CreateLinkControls();
    void CreateLinkStrip();
    void CreateRecordingNotice();

    ExceptionDisplay& m_exceptionDisplay;
    FatalEnd m_fatalEnd;
    SteadyRunClock m_steadyClock;
    // What the graphs draw besides their points; fed by the panel.
    RunTimeline m_timeline;
    ControlPanel m_panel;
    // Controls that follow Save_Button (AddToSaveGroup).
    std::vector<QWidget*> m_saveGroupMore;
    // Made with the graph windows, whose series it feeds; never null once built.
    std::unique_ptr<SamplingController> m_sampling;
};

}  // namespace pidterm
