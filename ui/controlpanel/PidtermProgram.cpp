#include "PidtermProgram.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "AlarmChoice.h"
#include "AlarmWatch.h"
#include "AlarmsDialogBox.h"
#include "DesktopAlarms.h"
#include "FileRunRecorder.h"
#include "GraphChart.h"
#include "LinkKeepingChoice.h"
#include "PanelSelfTune.h"
#include "RecordingActions.h"
#include "RunWatchers.h"
#include "RunsWindow.h"
#include "SaveFolder.h"
#include "SelfTuneWindow.h"
#include "SettlingBand.h"
#include "StepTuning.h"
#include "StoreGraph.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm {

namespace {

// Over the heading of a graph window, where it hides neither the chart nor the notices.
QRect GraphBanner(QWidget& window) {
    const auto* chart = window.findChild<GraphChart*>();
    const QRect area = chart != nullptr ? chart->geometry() : QRect(16, 80, 809, 433);
    return {area.left(), 6, area.width(), 50};
}

// The alarms are checked between samples too: a silent link raises its alarm on time.
constexpr int kAlarmCheckMs = 1000;

// Runs `closing` as Form1 is closed (EXIT, its close box), before the message loop ends and
// before the other windows are closed with it.
class CloseWatch final : public QObject {
public:
    explicit CloseWatch(std::function<void()> closing) : m_closing(std::move(closing)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) m_closing();
        return false;
    }

private:
    std::function<void()> m_closing;
};

// The one runs' window of a session: made at the first "Runs…", raised at the next.
class RunsWindowKeeper {
public:
    RunsWindowKeeper(const PidtermProgram::Services& services, SaveFolder& saveFolder)
        : m_services(services),
          m_saveFolder(saveFolder),
          m_files(services.runsFiles ? services.runsFiles : MakeSystemRunsFiles()) {}
    ~RunsWindowKeeper() { delete m_window.data(); }

    RunsWindow* Show(const QString& folder, RecordingActions& recordings, QWidget* owner) {
        if (m_window == nullptr) {
            m_window =
                new RunsWindow(folder,
                               {m_services.fileDialogs, m_services.panel.messages, m_saveFolder,
                                recordings, m_files, SettlingBand::From(m_services.settings)},
                               owner);
        }
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return m_window;
    }

private:
    const PidtermProgram::Services& m_services;
    SaveFolder& m_saveFolder;
    std::shared_ptr<RunsFiles> m_files;
    QPointer<RunsWindow> m_window;
};

// "Alarms…" on a reopened run: limits tried there, starting from `remembered`, in the same box
// as the live run's; nothing is stored.
TriedAlarms::Services AlarmsToTry(AlarmsDialog& box, std::function<AlarmSettings()> remembered) {
    return {[&box](const AlarmSettings& start, QWidget* parent) { return box.Ask(start, parent); },
            std::move(remembered)};
}

}  // namespace

int PidtermProgram::Run(const CommandLine& line, const Services& services) {
    if (!line.openFile.isEmpty()) return ShowRecording(line.openFile, services);
    if (line.runs) {
        const QString folder = line.runsFolder.isEmpty()
                                   ? QString::fromStdString(services.recordingsFolder)
                                   : line.runsFolder;
        return ShowRuns(folder, services);
    }
    return RunPanel(line, services);
}

int PidtermProgram::RunPanel(const CommandLine& line, const Services& services) {
    FileRunRecorder recorder(services.recordingsFolder,
                             {services.recordingFiles, services.recordingClock});
    ControlPanel::Services panel = services.panel;
    panel.recorder = &recorder;
    // A kept link's loss and retries are timed and told in the recordings' time.
    panel.clock = &services.recordingClock;
    SaveFolder saveFolder(services.documents);
    // Runs FormCreate; the graph windows it owns stay hidden until their check boxes are ticked.
    TForm1 form(panel, services.exceptionDisplay);
    SettlingBandChoice settlingBand(
        services.settings, services.bandDialog,
        [&form](const StepResponseSettings& band) { form.SetStepResponseSettings(band); });
    RunsWindowKeeper runsWindow(services, saveFolder);
    // Switches the recorder as the operator last chose; the runs it opens close before Form1.
    // Switched off, a failed recording's notice goes at once, not at the next sample.
    RecordingActions* actions = nullptr;
    const AlarmChoice* liveAlarms = nullptr;
    AlarmsDialogBox alarmsBox;
    RecordingActions recordings(
        QString::fromStdString(recorder.Folder()),
        {services.fileDialogs, services.panel.messages, services.settings, services.folders,
         saveFolder, &recorder, [&form] { form.Panel().ShowRecordingNotice(); },
         [&](QWidget*) {
             runsWindow.Show(QString::fromStdString(recorder.Folder()), *actions, &form);
         },
         AlarmsToTry(alarmsBox, [&liveAlarms] { return liveAlarms->Current(); })},
        &form);
    actions = &recordings;
    // For this session only: the remembered choice stays as it is.
    if (!line.record) recorder.SetEnabled(false);
    LinkKeepingChoice linkKeeping(
        services.settings,
        [&form](const LinkKeeper::Settings& keeping) { form.Panel().SetLinkKeeping(keeping); },
        line.reconnect);
    // The alarms: judged on each sample the panel takes, shown over the three windows.
    AlarmWatch* watch = nullptr;
    DesktopAlarms display(
        {{&form, QRect(24, 8, 665, 64)},
         {form.T_Form, GraphBanner(*form.T_Form)},
         {form.PID_Form, GraphBanner(*form.PID_Form)}},
        [&watch] { watch->Acknowledge(); },
        [&watch, &form] {
            watch->TakeSafeSetPoint(
                form.Sampling(),
                [&form](ParamField field, const std::string& text) { form.PutField(field, text); });
        });
    AlarmWatch alarmWatch(
        {form.Panel(), form.Timeline(), &recorder, services.recordingClock, display});
    watch = &alarmWatch;
    // The tuning session: its saves the operator's, fed the samples the panel takes.
    PanelSelfTune selfTuneFeed(
        {form.Panel(), form.Sampling(), form.Timeline(),
         [&form](ParamField field, const std::string& text) { form.PutField(field, text); }});
    RunWatchers watchers;
    watchers.Add(alarmWatch);
    watchers.Add(selfTuneFeed);
    form.Panel().SetWatcher(&watchers);
    // Made at the first "Tune…", and gone before the feed it is fed by.
    std::unique_ptr<SelfTuneWindow> selfTuneWindow;
    const auto openSelfTune = [&](QWidget*) {
        if (selfTuneWindow == nullptr) {
            selfTuneWindow = std::make_unique<SelfTuneWindow>(
                SelfTuneWindow::Services{
                    selfTuneFeed, services.fileDialogs, services.panel.messages, saveFolder,
                    [&recorder] { return recorder.Recording() ? recorder.Path() : std::string(); },
                    StepTuning::GainRangeFrom(services.settings)},
                &form);
        } else {
            selfTuneWindow->ResetSettings();
        }
        selfTuneWindow->show();
        selfTuneWindow->raise();
        selfTuneWindow->activateWindow();
    };
    // Connected and not sampling, as SAVE.
    const auto selfTuneAvailable = [&form] { return form.Save_Button->isEnabled(); };
    auto* tuneButton = new QPushButton(QStringLiteral("Tune…"), &form);
    tuneButton->setObjectName(QStringLiteral("Tune_Button"));
    tuneButton->setGeometry(384, 408, 97, 25);
    tuneButton->setAutoDefault(false);
    form.AddToSaveGroup(tuneButton);
    QObject::connect(tuneButton, &QPushButton::clicked, &form,
                     [&openSelfTune, &form] { openSelfTune(&form); });
    AlarmChoice alarms(
        services.settings, alarmsBox,
        [&alarmWatch](const AlarmSettings& chosen) { alarmWatch.SetSettings(chosen); },
        line.alarms);
    liveAlarms = &alarms;
    const auto chooseAlarms = [&alarms](QWidget* parent) { alarms.Choose(parent); };
    auto* alarmsButton = new QPushButton(QStringLiteral("Alarms…"), &form);
    alarmsButton->setObjectName(QStringLiteral("Alarms_Button"));
    alarmsButton->setGeometry(256, 408, 121, 25);
    alarmsButton->setAutoDefault(false);
    QObject::connect(alarmsButton, &QPushButton::clicked, &form,
                     [&chooseAlarms, &form] { chooseAlarms(&form); });
    QTimer alarmCheck;
    alarmCheck.setInterval(kAlarmCheckMs);
    QObject::connect(&alarmCheck, &QTimer::timeout, &form, [&alarmWatch] { alarmWatch.Check(); });
    alarmCheck.start();

    form.T_Form->AttachChartMenu({services.fileDialogs, services.panel.messages, saveFolder,
                                  &recordings, &settlingBand, &linkKeeping, chooseAlarms,
                                  openSelfTune, selfTuneAvailable});
    form.PID_Form->AttachChartMenu({services.fileDialogs, services.panel.messages, saveFolder,
                                    &recordings, nullptr, &linkKeeping, chooseAlarms});
    // The live run as its graphs hold it; its suggestions go into Form1's fields.
    StepTuning tuning(
        form.Timeline(),
        {form.T_Form->Series1->Store(), form.PID_Form->Series1->Store(),
         form.PID_Form->Series2->Store(), form.PID_Form->Series3->Store()},
        {services.fileDialogs, services.panel.messages, saveFolder},
        [&form](const GainTexts& gains) { form.PutGains(gains); },
        StepTuning::GainRangeFrom(services.settings));
    form.T_Form->ContextMenu()->SetStepTuning(&tuning);

    form.show();
    // EXIT while a session runs: the values in force before it are restored first, and the
    // session says it was the program's end, not its window, that stopped it.
    const auto stopSelfTune = [&selfTuneWindow] {
        if (selfTuneWindow != nullptr) selfTuneWindow->StopForExit();
    };
    CloseWatch formClosing(stopSelfTune);
    form.installEventFilter(&formClosing);
    const int code = QApplication::exec();
    stopSelfTune();
    form.removeEventFilter(&formClosing);
    form.Panel().End();
    form.Panel().SetWatcher(nullptr);
    return code;
}

int PidtermProgram::ShowRecording(const QString& path, const Services& services) {
    SaveFolder saveFolder(services.documents);
    AlarmsDialogBox alarmsBox;
    const SettingsStore& settings = services.settings;
    RecordingActions::Services reading{services.fileDialogs, services.panel.messages,
                                       services.settings, services.folders, saveFolder};
    reading.alarms = AlarmsToTry(alarmsBox, [&settings] { return AlarmChoice::Load(settings); });
    RecordingActions recordings(QString::fromStdString(services.recordingsFolder), reading);
    if (!recordings.OpenFile(path)) return 1;
    return QApplication::exec();
}

int PidtermProgram::ShowRuns(const QString& folder, const Services& services) {
    SaveFolder saveFolder(services.documents);
    RunsWindowKeeper runsWindow(services, saveFolder);
    AlarmsDialogBox alarmsBox;
    const SettingsStore& settings = services.settings;
    RecordingActions::Services reading{services.fileDialogs, services.panel.messages,
                                       services.settings, services.folders, saveFolder};
    reading.alarms = AlarmsToTry(alarmsBox, [&settings] { return AlarmChoice::Load(settings); });
    RecordingActions recordings(QString::fromStdString(services.recordingsFolder), reading);
    runsWindow.Show(folder, recordings, nullptr);
    return QApplication::exec();
}

}  // namespace pidterm
