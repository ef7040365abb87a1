/*
 * Keeps the regulator's parameters in a small text file: a fixed header line, then one line of
 * keyword and value per parameter. Load reads the file whole and lets Parse accept it entirely or
 * not at all, so a half-valid file never yields a mix of stored and default values. Save writes a
 * temporary file and renames it over the real one, so an interrupted save leaves the old contents
 * in place. The system calls' failures travel in errno, which is therefore saved around close.
 */
#include "FlashFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace pidterm {

namespace {

// Compared exactly by Parse: if this text changes, files already written count as damaged and Load
// replaces them with the defaults.
constexpr std::string_view kHeader = "regulator-sim flash 1";
// Far more than a valid file holds; anything longer is damaged.
constexpr std::size_t kMaxFileSize = 4096;

/// Reads the whole file; nothing when it cannot be opened or read (errno tells why).
std::optional<std::string> ReadSmallFile(const std::string& path, bool& tooLong) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 512> chunk{};
    ssize_t n = 0;
    // Stops once the limit is passed, so a huge file is not read to its end; at most 4096 + 512 =
    // 4608 bytes are held. A file of exactly 4096 bytes still counts as short enough.
    while ((n = ::read(fd, chunk.data(), chunk.size())) != 0 && text.size() <= kMaxFileSize) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // close may overwrite errno, and Load needs the read's own error to choose its
            // message.
            const int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    tooLong = text.size() > kMaxFileSize;
    return text;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes; the loop goes on with the remainder.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The directory to sync after a rename: "flash" gives ".", "/flash" gives "/", and "/var/flash"
// gives "/var".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FlashFile::FlashFile(std::string path, std::ostream& diagnostics, int gainDecimals)
    : m_path(std::move(path)), m_diagnostics(diagnostics), m_gainDecimals(gainDecimals) {}

RegulatorParams FlashFile::Load() {
    const RegulatorParams defaults = WithGainDecimals(RegulatorParams{}, 0, m_gainDecimals);
    bool tooLong = false;
    const std::optional<std::string> text = ReadSmallFile(m_path, tooLong);
    // A missing file is the normal first start: defaults without a message, and no file is
    // created. errno is still the one ReadSmallFile left, so no other call may come in between.
    if (!text && errno == ENOENT) {
        return defaults;
    }
    // An unreadable file is left as it is, unlike a damaged one, since its contents may be good.
    if (!text) {
        m_diagnostics << "regulator-sim: cannot read flash file " << m_path << ": "
                      << std::strerror(errno) << "; using the defaults\n";
        return defaults;
    }
    const std::optional<RegulatorParams> params =
        tooLong ? std::nullopt : Parse(*text, m_gainDecimals);
    if (params) {
        return *params;
    }
    m_diagnostics << "regulator-sim: flash file " << m_path
                  << " is damaged; replacing it with the defaults\n";
    // The result can be ignored: Save reports its own failure, and the defaults apply either way.
    Save(defaults);
    return defaults;
}

std::string FlashFile::Format(const RegulatorParams& params, int gainDecimals) {
    std::string text(kHeader);
    text += '\n';
    for (const ParamDef& def : kParamDefs) {
        text += std::string(def.keyword) + ' ' + ParamText(def, params.*def.member, gainDecimals) +
                '\n';
    }
    return text;
}

std::optional<RegulatorParams> FlashFile::Parse(std::string_view text, int gainDecimals) {
    // The format is fixed and written only by Format: anything else is damage.
    RegulatorParams params;
    // Tells repeated keywords from new ones and, at the end, shows whether any is missing. The
    // order of the lines does not matter.
    std::array<bool, kParamDefs.size()> seen{};
    std::size_t lineStart = 0;
    bool headerSeen = false;
    while (lineStart < text.size()) {
        const std::size_t end = text.find('\n', lineStart);
        // Format ends each line with a newline, so a last line without one means the file was cut
        // short.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = text.substr(lineStart, end - lineStart);
        lineStart = end + 1;
        if (!headerSeen) {
            if (line != kHeader) {
                return std::nullopt;
            }
            headerSeen = true;
            continue;
        }
        const std::size_t space = line.find(' ');
        const ParamDef* def = FindParamDef(line.substr(0, space));
        if (def == nullptr || space == std::string_view::npos) {
            return std::nullopt;
        }
        // Works only because FindParamDef points into kParamDefs itself; a pointer to a copy would
        // give a meaningless index.
        const auto index = static_cast<std::size_t>(def - kParamDefs.data());
        const auto value = ParseParamValue(*def, line.substr(space + 1), gainDecimals);
        if (seen[index] || !value) {
            return std::nullopt;
        }
        seen[index] = true;
        params.*def->member = *value;
    }
    // Also turns down an empty file, for which the loop above never runs.
    for (const bool s : seen) {
        if (!s) {
            return std::nullopt;
        }
    }
    return params;
}

bool FlashFile::Save(const RegulatorParams& params) {
    // Created beside the real file, because rename cannot move a file across file systems.
    // mkostemp fills in the X's in place, so this string then holds the actual name.
    std::string temporary = m_path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        m_diagnostics << "regulator-sim: cannot write flash file " << m_path << ": "
                      << std::strerror(errno) << '\n';
        return false;
    }
    // The data must be on disk before the rename; otherwise a crash could leave the real name on
    // an empty or partial file.
    const bool written = WriteAll(fd, Format(params, m_gainDecimals)) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    // Until the rename succeeds the old file is untouched, so a failure here costs only the
    // temporary one.
    if (!written || !closed || ::rename(temporary.c_str(), m_path.c_str()) != 0) {
        const int error = written && closed ? errno : writeError;
        ::unlink(temporary.c_str());
        m_diagnostics << "regulator-sim: cannot write flash file " << m_path << ": "
                      << std::strerror(error) << '\n';
        return false;
    }
    // The rename itself is durable only once the directory is on disk too.
    const int dir = ::open(DirectoryOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace pidterm
