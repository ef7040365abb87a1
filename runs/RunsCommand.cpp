/*
 * Scans the folder, turns what was found into table rows and prints them as CSV sorted by time.
 */
#include "RunsCommand.h"

#include "RunsCsv.h"
#include "RunsScan.h"
#include "RunsTable.h"

namespace pidterm {

int RunsCommand(const std::string& folder, RunsFiles& files, const StepResponseSettings& settings,
                std::ostream& out, std::ostream& err) {
    RunsScan::Options options;
    options.settings = settings;
    const RunsScanResult scan = RunsScan::Run(files, folder, options);
    if (!scan.error.empty()) {
        err << "pidterm: cannot list the recordings in " << scan.error << "\n";
        return 1;
    }
    RunsTable table;
    for (const RecordingSteps& recording : scan.recordings)
        table.Add(recording);
    out << RunsCsv::Text(table, table.Sorted(RunsTable::When, true));
    // Flushing first lets a failure on buffered output, such as a full disk, reach the stream
    // state that picks the exit code.
    out.flush();
    return out ? 0 : 1;
}

}  // namespace pidterm
