#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RecordingReader.h"
#include "RunsFiles.h"

namespace pidterm {

/// A recording's file fed to its reader from a byte on, the bytes before it only hashed
/// (PrefixHash); and the hash of the bytes before each restart the reader finds, so that a read
/// taken up there later can tell the file grew from the file replaced.
class RecordingStream {
public:
    struct Fed {
        /// Why the file could not be read through; then the reader has only part of it.
        std::string error;
        /// The bytes before `from` were not those expected (or fewer): nothing was fed.
        bool prefixDiffers = false;
        /// For each of the reader's restarts, in order: the hash of the bytes before it; nothing
        /// where the reads came in pieces too small to keep it.
        std::vector<std::optional<std::uint64_t>> restartHashes;
    };

    /// Feeds the file `name` in `folder` to `reader` from byte `from` on, first checking that
    /// the bytes before it hash to `expected`, when given.
    static Fed Feed(RunsFiles& files, const std::string& folder, const std::string& name,
                    RecordingReader& reader, std::uint64_t from,
                    std::optional<std::uint64_t> expected);
};

}  // namespace pidterm
