// pidterm: the operator's terminal for the serial PID temperature regulator. The entry point only
// reads the command line and wires the real services to the program (PidtermProgram).

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#ifdef _WIN32
#include <windows.h>
#endif

#include "ApplicationTitle.h"
#include "CommPortsList.h"
#include "CommandLine.h"
#include "DesktopFolderOpener.h"
#include "ExceptionDisplay.h"
#include "FileDialogBoxService.h"
#include "MessageBoxService.h"
#include "Pause.h"
#include "PidtermApplication.h"
#include "PidtermProgram.h"
#include "PortDiscovery.h"
#include "ProcessEnd.h"
#include "QtSettingsStore.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RunsCommand.h"
#include "SaveFolder.h"
#include "SettlingBand.h"
#include "SettlingBandDialogBox.h"
#include "SystemSerialChannel.h"
#include "TuneCommand.h"

namespace {

// The serial ports offered for connection: empty until Form1 fills it, held for the whole run.
pidterm::CommPortsList commPortsList;

// Where the runs are recorded: recordings/ in the user's data folder for the program.
std::string RecordingsFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(data).filePath(QStringLiteral("recordings")).toStdString();
}

// The system's services for the program's windows, and the message loop until they are done.
int Run(const pidterm::CommandLine& line, pidterm::MessageService& messages,
        pidterm::ExceptionDisplay& exceptionDisplay) {
    using namespace pidterm;
    ThreadPause pause;
    ImmediateProcessEnd processEnd;
    const std::unique_ptr<SerialChannel> channel = MakeSystemSerialChannel();
    // Never destroyed: a recorder that gave up waiting for a disk that stopped answering leaves
    // its writer behind in them, and the process ends around it.
    static RecordingFileSystem& recordingFiles = *MakeSystemRecordingFileSystem().release();
    static SystemRecordingClock& recordingClock = *new SystemRecordingClock;
    FileDialogBoxService fileDialogs;
    DesktopFolderOpener folderOpener;
    QtSettingsStore settings;
    SettlingBandDialogBox bandDialog;
    ControlPanel::Services panel{*channel, pause,         processEnd,
                                 messages, commPortsList, PortDiscoveryOptions::FromEnvironment()};
    // Reconnect attempts on channels of their own, away from the window's thread.
    panel.attemptChannels = MakeSystemSerialChannel;
    const PidtermProgram::Services services{
        panel,      exceptionDisplay, fileDialogs,    folderOpener,       settings,
        bandDialog, recordingFiles,   recordingClock, RecordingsFolder(), SaveFolder::Documents()};
    return PidtermProgram::Run(line, services);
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

// `pidterm --runs [FOLDER] --csv`: the runs' table printed, without a display. The figures
// settle in the band the windows' step reports use, so they read as the windows show them.
int RunsCsv(const pidterm::CommandLine& line, int argc, char* argv[]) {
    using namespace pidterm;
    PrintToParentConsole();
    // The application's name places the recordings folder, as for the windows.
    QCoreApplication core(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // Qt took the environment's: figures keep their '.'
    QCoreApplication::setApplicationName(ApplicationTitle(QCoreApplication::applicationFilePath()));
    const std::string folder =
        line.runsFolder.isEmpty() ? RecordingsFolder() : line.runsFolder.toStdString();
    const QtSettingsStore settings;
    const auto files = MakeSystemRunsFiles();
    return RunsCommand(folder, *files, SettlingBand::From(settings), std::cout, std::cerr);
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
    if (early.runs && early.csv) return RunsCsv(early, argc, argv);

    PidtermApplication application(argc, argv);
    // Read again as the application has them: on Windows these keep every character of a name.
    const CommandLine line = ReadCommandLine(QCoreApplication::arguments());
    if (EndsAtOnce(line)) return line.exitCode;
    MessageBoxService messageBoxes;
    ExceptionDisplay exceptionDisplay(messageBoxes,
                                      ApplicationTitle(QCoreApplication::applicationFilePath()));
    application.SetExceptionDisplay(&exceptionDisplay);
    try {
        return Run(line, messageBoxes, exceptionDisplay);
    } catch (const std::exception& error) {
        exceptionDisplay.Show(error);
    }
    return 0;
}
