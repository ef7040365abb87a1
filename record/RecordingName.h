#pragma once

#include <string>
#include <string_view>

#include "RunEvent.h"

namespace pidterm {

/// The name of a recording's file: the local time it began and the port,
/// `2026-12-13_14-05-09_ttyUSB0.csv`.
class RecordingName {
public:
    /// The name for a recording that began at `start` on `port`. An `attempt` above 1 gives the
    /// same name with `-2`, `-3`, ... before `.csv`, for when the first is taken.
    static std::string Make(RunTime start, std::string_view port, int attempt = 1);

    /// The port as part of a file name: without a leading `/dev/` or `\\.\`, the remaining
    /// path separators turned into `-` (`/dev/pts/3` → `pts-3`), every byte but ASCII letters,
    /// digits, `-` and `_` turned into `_`, at most 40 bytes; `port` when nothing is left. It
    /// never holds a separator or a dot, so the name stays inside the folder on every platform.
    static std::string SafePort(std::string_view port);
};

}  // namespace pidterm
