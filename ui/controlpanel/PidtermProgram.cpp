#include "PidtermProgram.h"

#include <QApplication>

#include "FileRunRecorder.h"
#include "LinkKeepingChoice.h"
#include "RecordingActions.h"
#include "SaveFolder.h"
#include "StepTuning.h"
#include "StoreGraph.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm {

int PidtermProgram::Run(const CommandLine& line, const Services& services) {
    if (!line.openFile.isEmpty()) return ShowRecording(line.openFile, services);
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
    // Switches the recorder as the operator last chose; the runs it opens close before Form1.
    // Switched off, a failed recording's notice goes at once, not at the next sample.
    RecordingActions recordings(
        QString::fromStdString(recorder.Folder()),
        {services.fileDialogs, services.panel.messages, services.settings, services.folders,
         saveFolder, &recorder, [&form] { form.Panel().ShowRecordingNotice(); }},
        &form);
    // For this session only: the remembered choice stays as it is.
    if (!line.record) recorder.SetEnabled(false);
    LinkKeepingChoice linkKeeping(
        services.settings,
        [&form](const LinkKeeper::Settings& keeping) { form.Panel().SetLinkKeeping(keeping); },
        line.reconnect);
    form.T_Form->AttachChartMenu({services.fileDialogs, services.panel.messages, saveFolder,
                                  &recordings, &settlingBand, &linkKeeping});
    form.PID_Form->AttachChartMenu({services.fileDialogs, services.panel.messages, saveFolder,
                                    &recordings, nullptr, &linkKeeping});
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
    const int code = QApplication::exec();
    form.Panel().Report(RunEvent::Plain(RunEventKind::End));
    return code;
}

int PidtermProgram::ShowRecording(const QString& path, const Services& services) {
    SaveFolder saveFolder(services.documents);
    RecordingActions recordings(QString::fromStdString(services.recordingsFolder),
                                {services.fileDialogs, services.panel.messages, services.settings,
                                 services.folders, saveFolder});
    if (!recordings.OpenFile(path)) return 1;
    return QApplication::exec();
}

}  // namespace pidterm
