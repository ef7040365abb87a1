// The reader opens only regular files: a FIFO, a device, a socket or a folder named as a
// recording is refused at once, saying what it is. On the old reader the FIFO blocked in open
// and /dev/zero was read for ever: CTest's time-out is the guard here, not a timed assertion.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "RecordingReader.h"
#include "TempFolder.h"

namespace pidterm {
namespace {

// A socket bound at `path`, closed with the test.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_bound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() { ::close(m_fd); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool Bound() const { return m_bound; }

private:
    int m_fd;
    bool m_bound = false;
};

TEST(OnlyRegularFiles, WhatIsNotAFileIsRefusedAtOnceNamingWhatItIs) {
    const test::TempFolder temp;
    const std::string fifo = (temp.Path() / "fifo.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (temp.Path() / "folder.csv").string();
    std::filesystem::create_directory(folder);
    const std::string socketPath = (temp.Path() / "s.csv").string();
    const BoundSocket socket(socketPath);
    ASSERT_TRUE(socket.Bound());

    const struct {
        std::string path;
        const char* what;
    } rows[] = {
        {fifo, "a named pipe (FIFO), not a file"},
        {"/dev/zero", "a character device, not a file"},
        {socketPath, "a socket, not a file"},
        {folder, "a folder, not a file"},
    };
    const auto files = MakeSystemRecordingFileSystem();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const RecordingLoad load = RecordingReader::Open(row.path, *files);
        EXPECT_EQ(load.recording, nullptr);
        EXPECT_EQ(load.error, "Cannot read " + row.path + ": it is " + row.what + ".");
    }
}

}  // namespace
}  // namespace pidterm
