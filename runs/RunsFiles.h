#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RecordingFileSystem.h"

namespace pidterm {

/// What the runs' table needs of the file system: the recordings in a folder with what tells a
/// changed file from the one seen before, reading them, and the index kept beside them. Paths
/// are UTF-8.
class RunsFiles {
public:
    virtual ~RunsFiles() = default;

    struct Entry {
        std::string name;  ///< the file's name, without the folder
        std::uint64_t size = 0;
        /// The modification time in the file system's own units; only ever compared.
        std::int64_t modified = 0;

        bool operator==(const Entry&) const = default;
    };
    /// The regular files in `folder` whose names end in `.csv`, in no particular order; nothing
    /// with the reason in `error` when the folder cannot be read.
    virtual std::vector<Entry> List(const std::string& folder, std::string& error) = 0;

    /// Opens the file `name` in `folder` for reading, also while it is being written.
    virtual RecordingFileSystem::Opened Open(const std::string& folder,
                                             const std::string& name) = 0;

    /// The whole of the file `name` in `folder`; nothing when it is missing or cannot be read.
    virtual std::optional<std::string> ReadText(const std::string& folder,
                                                const std::string& name) = 0;
    /// Replaces the file `name` in `folder` by `text` in one step (a reader sees the old file or
    /// the new one, never a part); false when it cannot.
    virtual bool WriteText(const std::string& folder, const std::string& name,
                           const std::string& text) = 0;
};

/// The files of the platform the program runs on.
std::unique_ptr<RunsFiles> MakeSystemRunsFiles();

}  // namespace pidterm
