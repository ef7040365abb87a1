#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pidterm {

/// A file a recording is being written to; closed when destroyed. Failures come back as the
/// system's reason ("No space left on device"), an empty text meaning success.
class RecordingFile {
public:
    virtual ~RecordingFile() = default;

    /// Hands all of `bytes` to the operating system before it returns, keeping no buffer of its
    /// own, so they survive the process being killed. A failure may have written part of them.
    virtual std::string Write(std::string_view bytes) = 0;

    /// Returns once what was written is on the storage device.
    virtual std::string Sync() = 0;
};

/// A file a recording is read from; closed when destroyed.
class RecordingSource {
public:
    virtual ~RecordingSource() = default;

    /// Reads the next bytes into [into, into + size): how many, 0 at the end of the file. On a
    /// failure it returns 0 with the reason in `error`.
    virtual std::size_t Read(char* into, std::size_t size, std::string& error) = 0;
};

/// Where recordings are kept. Paths are UTF-8.
class RecordingFileSystem {
public:
    virtual ~RecordingFileSystem() = default;

    /// Makes `folder`, and the folders above it that are missing. Empty, or why not.
    virtual std::string MakeFolder(const std::string& folder) = 0;

    struct Created {
        std::unique_ptr<RecordingFile> file;  ///< nothing on a failure
        bool exists = false;                  ///< failed because `name` is taken
        std::string error;                    ///< why it failed
    };
    /// Creates the file `name` in `folder` for writing. Never opens or replaces a file that
    /// exists. The new file's name is synced into the folder before it returns.
    virtual Created CreateNew(const std::string& folder, const std::string& name) = 0;

    struct Opened {
        std::unique_ptr<RecordingSource> source;  ///< nothing on a failure
        std::string error;                        ///< why it failed
        /// The file's size when it was opened, for the progress of a read; 0 when not known. A
        /// file still being written may have grown since.
        std::uint64_t size = 0;
    };
    /// Opens `path` for reading, also while another program writes to it.
    virtual Opened OpenToRead(const std::string& path) = 0;
};

/// The file system of the platform the program runs on.
std::unique_ptr<RecordingFileSystem> MakeSystemRecordingFileSystem();

}  // namespace pidterm
