// pidterm: the operator's terminal for the serial PID temperature regulator. The entry point only
// wires the real services to the windows and runs the message loop.

#include <exception>
#include <memory>

#include "ApplicationTitle.h"
#include "CommPortsList.h"
#include "ExceptionDisplay.h"
#include "FileDialogBoxService.h"
#include "MessageBoxService.h"
#include "Pause.h"
#include "PidtermApplication.h"
#include "PortDiscovery.h"
#include "ProcessEnd.h"
#include "SaveFolder.h"
#include "SystemSerialChannel.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// The serial ports offered for connection: empty until Form1 fills it, held for the whole run.
pidterm::CommPortsList commPortsList;

// Creates the windows and runs the message loop until Form1 closes.
int Run(pidterm::MessageService& messages, pidterm::ExceptionDisplay& exceptionDisplay) {
    using namespace pidterm;
    ThreadPause pause;
    ImmediateProcessEnd processEnd;
    const std::unique_ptr<SerialChannel> channel = MakeSystemSerialChannel();
    const ControlPanel::Services services{*channel,      pause,
                                          processEnd,    messages,
                                          commPortsList, PortDiscoveryOptions::FromEnvironment()};
    FileDialogBoxService fileDialogs;
    SaveFolder saveFolder(SaveFolder::Documents());
    // Runs FormCreate; the graph windows it owns stay hidden until their check boxes are ticked.
    TForm1 form(services, exceptionDisplay);
    form.T_Form->AttachChartMenu({fileDialogs, messages, saveFolder});
    form.PID_Form->AttachChartMenu({fileDialogs, messages, saveFolder});

    form.show();
    return QApplication::exec();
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
