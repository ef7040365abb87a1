// pidterm: the operator's terminal for the serial PID temperature regulator. The entry point only
// wires the real services to the windows and runs the message loop.

#include <QDir>
#include <QStandardPaths>
#include <exception>
#include <memory>

#include "ApplicationTitle.h"
#include "CommPortsList.h"
#include "DesktopFolderOpener.h"
#include "ExceptionDisplay.h"
#include "FileRunRecorder.h"
#include "FileDialogBoxService.h"
#include "MessageBoxService.h"
#include "Pause.h"
#include "PidtermApplication.h"
#include "PortDiscovery.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "ProcessEnd.h"
#include "QtSettingsStore.h"
#include "RecordingActions.h"
#include "SaveFolder.h"
#include "SystemSerialChannel.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// The serial ports offered for connection: empty until Form1 fills it, held for the whole run.
pidterm::CommPortsList commPortsList;

// Where the runs are recorded: recordings/ in the user's data folder for the program.
std::string RecordingsFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(data).filePath(QStringLiteral("recordings")).toStdString();
}

// Creates the windows and runs the message loop until Form1 closes.
int Run(pidterm::MessageService& messages, pidterm::ExceptionDisplay& exceptionDisplay) {
    using namespace pidterm;
    ThreadPause pause;
    ImmediateProcessEnd processEnd;
    const std::unique_ptr<SerialChannel> channel = MakeSystemSerialChannel();
    const std::unique_ptr<RecordingFileSystem> recordingFiles = MakeSystemRecordingFileSystem();
    SystemRecordingClock recordingClock;
    FileRunRecorder recorder(RecordingsFolder(), {*recordingFiles, recordingClock});
    const ControlPanel::Services services{*channel,
                                          pause,
                                          processEnd,
                                          messages,
                                          commPortsList,
                                          PortDiscoveryOptions::FromEnvironment(),
                                          &recorder};
    FileDialogBoxService fileDialogs;
    SaveFolder saveFolder(SaveFolder::Documents());
    // Runs FormCreate; the graph windows it owns stay hidden until their check boxes are ticked.
    TForm1 form(services, exceptionDisplay);
    // Switches the recorder as the operator last chose; the runs it opens close before Form1.
    QtSettingsStore settings;
    DesktopFolderOpener folderOpener;
    RecordingActions recordings(
        QString::fromStdString(recorder.Folder()),
        {fileDialogs, messages, settings, folderOpener, saveFolder, &recorder}, &form);
    form.T_Form->AttachChartMenu({fileDialogs, messages, saveFolder, &recordings});
    form.PID_Form->AttachChartMenu({fileDialogs, messages, saveFolder, &recordings});

    form.show();
    const int code = QApplication::exec();
    form.Panel().Report(RunEvent::Plain(RunEventKind::End));
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace pidterm;
    PidtermApplication application(argc, argv);
    MessageBoxService messageBoxes;
    ExceptionDisplay exceptionDisplay(messageBoxes,
                                      ApplicationTitle(QCoreApplication::applicationFilePath()));
    application.SetExceptionDisplay(&exceptionDisplay);
    try {
        return Run(messageBoxes, exceptionDisplay);
    } catch (const std::exception& error) {
        exceptionDisplay.Show(error);
    }
    return 0;
}
