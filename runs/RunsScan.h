#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "RecordingSteps.h"
#include "RunsFiles.h"
#include "StepResponseSettings.h"

namespace pidterm {

/// What a scan of a recordings' folder found.
struct RunsScanResult {
    /// Every recording in the folder, by name; those that cannot be read with their reason.
    std::vector<RecordingSteps> recordings;
    /// Why the folder itself could not be listed; then there are no recordings.
    std::string error;
    /// How many recordings were read from their files, and how many came from the index.
    std::size_t read = 0;
    std::size_t fromIndex = 0;
    /// The index was written anew (something had changed and the folder could be written).
    bool indexWritten = false;
    /// The scan was cancelled: the recordings read so far, the index not written.
    bool cancelled = false;
};

/// Lists the set point changes of every recording in a folder: from the index those it knows
/// unchanged (RunsIndex), the others read and replayed from their files, on `threads` threads.
/// A recording that cannot be read is one entry with its reason, the rest are unaffected. The
/// index is written back when anything has changed (a file new, grown, replaced or gone).
class RunsScan {
public:
    struct Options {
        StepResponseSettings settings;
        /// Threads reading recordings at once; at least one.
        unsigned threads = 2;
        /// Called for each recording as it becomes known, those from the index first, with how
        /// many are known and how many there are; from the scanning threads, one call at a time.
        std::function<void(const RecordingSteps&, std::size_t done, std::size_t total)> found;
        /// Set from elsewhere: the scan stops after the recordings being read.
        const std::atomic<bool>* cancel = nullptr;
    };

    static RunsScanResult Run(RunsFiles& files, const std::string& folder, const Options& options);

    /// What a scan found, for the operator: "3 recordings, 6 steps (1 read, 2 from the index)",
    /// `steps` being the rows listed.
    static std::string Summary(const RunsScanResult& result, std::size_t steps);
};

}  // namespace pidterm
