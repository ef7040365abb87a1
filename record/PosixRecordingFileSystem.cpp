// Recordings on POSIX: plain write(2) and fsync(2) on a descriptor, no stdio buffering.

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "RecordingFileSystem.h"

namespace pidterm {

namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
}

// Why a path that is not a regular file is not read, naming what it is.
std::string NotAFile(mode_t mode) {
    const char* what = "not a regular file";
    if (S_ISFIFO(mode)) what = "a named pipe (FIFO), not a file";
    if (S_ISCHR(mode)) what = "a character device, not a file";
    if (S_ISBLK(mode)) what = "a block device, not a file";
    if (S_ISSOCK(mode)) what = "a socket, not a file";
    if (S_ISDIR(mode)) what = "a folder, not a file";
    return std::string("it is ") + what;
}

std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

class PosixRecordingFile final : public RecordingFile {
public:
    explicit PosixRecordingFile(int fd) : m_fd(fd) {}

    std::string Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(m_fd.Get(), bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return Reason(errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    std::string Sync() override {
        while (::fsync(m_fd.Get()) != 0) {
            if (errno != EINTR) return Reason(errno);
        }
        return {};
    }

private:
    Descriptor m_fd;
};

class PosixRecordingSource final : public RecordingSource {
public:
    explicit PosixRecordingSource(int fd) : m_fd(fd) {}

    std::size_t Read(char* into, std::size_t size, std::string& error) override {
        for (;;) {
            const ssize_t got = ::read(m_fd.Get(), into, size);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno == EINTR) continue;
            error = Reason(errno);
            return 0;
        }
    }

private:
    Descriptor m_fd;
};

class PosixRecordingFileSystem final : public RecordingFileSystem {
public:
    std::string MakeFolder(const std::string& folder) override {
        std::error_code error;
        std::filesystem::create_directories(Utf8Path(folder), error);
        return error ? error.message() : std::string();
    }

    Created CreateNew(const std::string& folder, const std::string& name) override {
        const std::string path = (Utf8Path(folder) / Utf8Path(name)).string();
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) return {nullptr, errno == EEXIST, Reason(errno)};
        SyncFolder(folder);
        return {std::make_unique<PosixRecordingFile>(fd), false, {}};
    }

    // Only a regular file: a FIFO would block the open until a writer came, and a device or a
    // FIFO would be read for ever. Opened without blocking, to ask what it is first.
    Opened OpenToRead(const std::string& path) override {
        const std::string native = Utf8Path(path).string();
        const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            struct stat what {};
            // A socket cannot be opened at all: say what it is rather than "No such device".
            if (error == ENXIO && ::stat(native.c_str(), &what) == 0)
                return {nullptr, NotAFile(what.st_mode)};
            return {nullptr, Reason(error)};
        }
        auto source = std::make_unique<PosixRecordingSource>(fd);
        struct stat what {};
        if (::fstat(fd, &what) != 0) return {nullptr, Reason(errno)};
        if (!S_ISREG(what.st_mode)) return {nullptr, NotAFile(what.st_mode)};
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint: read ahead further
#endif
        return {std::move(source), {}, static_cast<std::uint64_t>(what.st_size)};
    }

private:
    // A new file's name is in the folder's data: without this a power cut could lose the whole
    // file although its rows were synced. Best effort; the rows' own syncs report failures.
    static void SyncFolder(const std::string& folder) {
        const Descriptor fd(::open(Utf8Path(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.Get() >= 0) ::fsync(fd.Get());
    }
};

}  // namespace

std::unique_ptr<RecordingFileSystem> MakeSystemRecordingFileSystem() {
    return std::make_unique<PosixRecordingFileSystem>();
}

}  // namespace pidterm
