#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "RecordingFileSystem.h"

namespace pidterm {

/// `pidterm --tune FILE [--step N]`: the analysis of one set point change of a recording, as
/// text on `out`. `step` counts the recording's changes from 1; without it the change answered
/// by the most samples is taken. Returns the exit code: 0 with gains suggested, 1 with the
/// reason on `err` when the file cannot be read, has no such change or no gains can be given.
int TuneCommand(const std::string& path, std::optional<std::size_t> step,
                RecordingFileSystem& files, std::ostream& out, std::ostream& err);

}  // namespace pidterm
