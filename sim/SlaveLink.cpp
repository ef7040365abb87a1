#include "SlaveLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace pidterm {

namespace {

bool IsSymlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

/// Where the symbolic link at `path` points, or empty.
std::string LinkTarget(const std::string& path) {
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

SlaveLink::~SlaveLink() {
    Remove();
}

bool SlaveLink::Create(const std::string& linkPath, const std::string& target, std::string& error) {
    int result = ::symlink(target.c_str(), linkPath.c_str());
    if (result != 0 && errno == EEXIST && IsSymlink(linkPath)) {
        result = ::unlink(linkPath.c_str()) == 0 ? ::symlink(target.c_str(), linkPath.c_str()) : -1;
    }
    if (result != 0) {
        error = "cannot make the link " + linkPath + ": " + std::strerror(errno);
        return false;
    }
    m_path = linkPath;
    m_target = target;
    return true;
}

void SlaveLink::Remove() {
    // Another run may have taken the name over since; its link is not ours to remove.
    if (!m_path.empty() && LinkTarget(m_path) == m_target) {
        ::unlink(m_path.c_str());
    }
    m_path.clear();
}

}  // namespace pidterm
