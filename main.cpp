// pidterm: the operator's terminal for the serial PID temperature regulator. The entry point only
// wires the real services to the windows and runs the message loop.

#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#endif

#include "ApplicationTitle.h"
#include "CommPortsList.h"
#include "CommandLine.h"
#include "DesktopFolderOpener.h"
#include "ExceptionDisplay.h"
#include "FileDialogBoxService.h"
#include "FileRunRecorder.h"
#include "MessageBoxService.h"
#include "Pause.h"
#include "PidtermApplication.h"
#include "PortDiscovery.h"
#include "ProcessEnd.h"
#include "QtSettingsStore.h"
#include "RecordingActions.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "SaveFolder.h"
#include "SettlingBand.h"
#include "SettlingBandDialogBox.h"
#include "SystemSerialChannel.h"
#include "TuneCommand.h"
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
int Run(const pidterm::CommandLine& line, pidterm::MessageService& messages,
        pidterm::ExceptionDisplay& exceptionDisplay) {
    using namespace pidterm;
    ThreadPause pause;
    ImmediateProcessEnd processEnd;
    const std::unique_ptr<SerialChannel> channel = MakeSystemSerialChannel();
    const std::unique_ptr<RecordingFileSystem> recordingFiles = MakeSystemRecordingFileSystem();
    SystemRecordingClock recordingClock;
    FileRunRecorder recorder(RecordingsFolder(), {*recordingFiles, recordingClock});
    const ControlPanel::Services services{*channel,      pause,
                                          processEnd,    messages,
                                          commPortsList, PortDiscoveryOptions::FromEnvironment(),
                                          &recorder};
    FileDialogBoxService fileDialogs;
    SaveFolder saveFolder(SaveFolder::Documents());
    // Runs FormCreate; the graph windows it owns stay hidden until their check boxes are ticked.
    TForm1 form(services, exceptionDisplay);
    // Switches the recorder as the operator last chose; the runs it opens close before Form1.
    QtSettingsStore settings;
    SettlingBandDialogBox bandDialog;
    SettlingBandChoice settlingBand(
        settings, bandDialog,
        [&form](const StepResponseSettings& band) { form.SetStepResponseSettings(band); });
    DesktopFolderOpener folderOpener;
    RecordingActions recordings(
        QString::fromStdString(recorder.Folder()),
        {fileDialogs, messages, settings, folderOpener, saveFolder, &recorder}, &form);
    // For this session only: the remembered choice stays as it is.
    if (!line.record) recorder.SetEnabled(false);
    form.T_Form->AttachChartMenu({fileDialogs, messages, saveFolder, &recordings, &settlingBand});
    form.PID_Form->AttachChartMenu({fileDialogs, messages, saveFolder, &recordings});

    form.show();
    const int code = QApplication::exec();
    form.Panel().Report(RunEvent::Plain(RunEventKind::End));
    return code;
}

// `pidterm --open FILE`: the recorded run alone, in its pair of windows, without a port or Form1;
// the program ends when both are closed. Code 1 after the message when the file cannot be shown.
int ShowRecording(const QString& path, pidterm::MessageService& messages) {
    using namespace pidterm;
    FileDialogBoxService fileDialogs;
    SaveFolder saveFolder(SaveFolder::Documents());
    QtSettingsStore settings;
    DesktopFolderOpener folderOpener;
    RecordingActions recordings(QString::fromStdString(RecordingsFolder()),
                                {fileDialogs, messages, settings, folderOpener, saveFolder});
    if (!recordings.OpenFile(path)) return 1;
    return QApplication::exec();
}

// A windowed program has no console of its own on Windows: it prints into the one it was started
// from.
void PrintToParentConsole() {
#ifdef _WIN32
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        (void)std::freopen("CONOUT$", "w", stdout);
        (void)std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

// Prints what the command line asked for (the usage, the version, a usage error); true when the
// program is to end with `line.exitCode` then.
bool EndsAtOnce(const pidterm::CommandLine& line) {
    if (!line.endAtOnce) return false;
    PrintToParentConsole();
    std::fputs(line.output.toLocal8Bit().constData(), line.toErrorStream ? stderr : stdout);
    return true;
}

// `pidterm --tune FILE [--step N]`: the tuning analysis printed, without a display.
int Tune(const pidterm::CommandLine& line) {
    PrintToParentConsole();
    const auto files = pidterm::MakeSystemRecordingFileSystem();
    std::optional<std::size_t> step;
    if (line.tuneStep > 0) step = static_cast<std::size_t>(line.tuneStep);
    return pidterm::TuneCommand(line.tuneFile.toStdString(), step, *files, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace pidterm;
    // Read before the application exists, so --help and --version need no display.
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine early = ReadCommandLine(words);
    if (EndsAtOnce(early)) return early.exitCode;
    if (!early.tuneFile.isEmpty()) return Tune(early);

    PidtermApplication application(argc, argv);
    // Read again as the application has them: on Windows these keep every character of a name.
    const CommandLine line = ReadCommandLine(QCoreApplication::arguments());
    if (EndsAtOnce(line)) return line.exitCode;
    MessageBoxService messageBoxes;
    ExceptionDisplay exceptionDisplay(messageBoxes,
                                      ApplicationTitle(QCoreApplication::applicationFilePath()));
    application.SetExceptionDisplay(&exceptionDisplay);
    try {
        if (!line.openFile.isEmpty()) return ShowRecording(line.openFile, messageBoxes);
        return Run(line, messageBoxes, exceptionDisplay);
    } catch (const std::exception& error) {
        exceptionDisplay.Show(error);
    }
    return 0;
}
