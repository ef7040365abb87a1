#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RecordingSteps.h"
#include "StepResponseSettings.h"

namespace pidterm {

/// The figures of every recording seen, kept in a file beside the recordings so that the runs'
/// table lists at once what it has read before. Each recording is known by its name, size and
/// modification time: a file that differs in any of them is read again. The figures depend on
/// the settling band too, so an index made with another band counts as none.
///
/// The index is text of tab-separated lines, the numbers in the shortest form that reads back
/// exactly, a count at the end. It is the program's own data read back: whatever its bytes (cut
/// short, edited, another program's), reading it never fails otherwise than by giving nothing.
class RunsIndex {
public:
    /// The index's name in the recordings' folder; not a `.csv`, so never listed as a recording.
    static constexpr const char* kFileName = "pidterm-runs.index";

    static std::string Write(const StepResponseSettings& settings,
                             const std::vector<RecordingSteps>& recordings);

    /// The recordings `text` holds; nothing when it is damaged in any way or was made with other
    /// `settings`.
    static std::optional<std::vector<RecordingSteps>> Read(std::string_view text,
                                                           const StepResponseSettings& settings);
};

}  // namespace pidterm
