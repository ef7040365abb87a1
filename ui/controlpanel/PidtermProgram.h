#pragma once

#include <QString>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "ControlPanel.h"
#include "ExceptionDisplay.h"
#include "FileDialogService.h"
#include "FolderOpener.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RunsFiles.h"
#include "SettingsStore.h"
#include "SettlingBand.h"

namespace pidterm {

/// The program once its command line is read and the application made: the control panel, its
/// graphs and the recorder of its runs, or, with `--open`, one recorded run alone. main() gives it
/// the system's services; a test gives it fakes and ends the message loop itself.
class PidtermProgram {
public:
    /// Everything the windows reach outside the program; all must outlive Run.
    struct Services {
        /// The port, its pauses, the fatal end, the message boxes and the port list; the recorder
        /// and the timeline are the program's own and left out.
        ControlPanel::Services panel;
        ExceptionDisplay& exceptionDisplay;
        FileDialogService& fileDialogs;
        FolderOpener& folders;
        SettingsStore& settings;
        SettlingBandDialog& bandDialog;
        RecordingFileSystem& recordingFiles;
        RecordingClock& recordingClock;
        /// Where runs are recorded and looked for (UTF-8).
        std::string recordingsFolder;
        /// Where the save dialogs start.
        QString documents;
        /// The recordings' folders as the runs' window reads them; null: the system's.
        std::shared_ptr<RunsFiles> runsFiles = nullptr;
    };

    /// Shows the windows `line` asks for and runs the message loop: until Form1 closes, then
    /// records END; with `--open`, until both windows of the run are closed, or 1 at once after
    /// the message when the file cannot be shown; with `--runs`, until the runs' window and the
    /// runs it opened are closed. Returns the exit code.
    static int Run(const CommandLine& line, const Services& services);

private:
    static int RunPanel(const CommandLine& line, const Services& services);
    static int ShowRecording(const QString& path, const Services& services);
    static int ShowRuns(const QString& folder, const Services& services);
};

}  // namespace pidterm
