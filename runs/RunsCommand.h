#pragma once

#include <ostream>
#include <string>

#include "RunsFiles.h"
#include "StepResponseSettings.h"

namespace pidterm {

/// `pidterm --runs FOLDER --csv`: every set point change of the recordings in `folder` as CSV on
/// `out`, oldest first, through the index as the runs' window lists them. 0 when listed (a
/// recording that cannot be read is a row saying why); 1 with the reason on `err` when the
/// folder cannot be read.
int RunsCommand(const std::string& folder, RunsFiles& files, const StepResponseSettings& settings,
                std::ostream& out, std::ostream& err);

}  // namespace pidterm
