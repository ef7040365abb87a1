// Recordings on Windows: WriteFile and FlushFileBuffers on a handle, no C runtime buffering;
// paths go to the wide-character calls, so any folder name works.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "RecordingFileSystem.h"

namespace pidterm {

namespace {

std::string Reason(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
}

// Throws std::filesystem::filesystem_error for bytes that are not UTF-8; the callers below turn
// that into a failure, since nothing here may throw into sampling.
std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

class Win32RecordingFile final : public RecordingFile {
public:
    explicit Win32RecordingFile(HANDLE handle) : m_handle(handle) {}

    std::string Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(m_handle.Get(), bytes.data(), chunk, &written, nullptr)) {
                return Reason(GetLastError());
            }
            bytes.remove_prefix(written);
        }
        return {};
    }

    std::string Sync() override {
        if (!FlushFileBuffers(m_handle.Get())) return Reason(GetLastError());
        return {};
    }

private:
    Handle m_handle;
};

class Win32RecordingSource final : public RecordingSource {
public:
    explicit Win32RecordingSource(HANDLE handle) : m_handle(handle) {}

    std::size_t Read(char* into, std::size_t size, std::string& error) override {
        DWORD got = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!ReadFile(m_handle.Get(), into, chunk, &got, nullptr)) {
            error = Reason(GetLastError());
            return 0;
        }
        return got;
    }

private:
    Handle m_handle;
};

class Win32RecordingFileSystem final : public RecordingFileSystem {
public:
    std::string MakeFolder(const std::string& folder) override {
        try {
            std::error_code error;
            std::filesystem::create_directories(Utf8Path(folder), error);
            return error ? error.message() : std::string();
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    // Others may read the file while it is written (pidterm itself, to open the run).
    Created CreateNew(const std::string& folder, const std::string& name) override {
        std::filesystem::path path;
        try {
            path = Utf8Path(folder) / Utf8Path(name);
        } catch (const std::exception& e) {
            return {nullptr, false, e.what()};
        }
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return {nullptr, error == ERROR_FILE_EXISTS, Reason(error)};
        }
        return {std::make_unique<Win32RecordingFile>(handle), false, {}};
    }

    // Shared for writing too: the file may be one pidterm is still recording into.
    Opened OpenToRead(const std::string& path) override {
        std::filesystem::path wide;
        try {
            wide = Utf8Path(path);
        } catch (const std::exception& e) {
            return {nullptr, e.what()};
        }
        const HANDLE handle = CreateFileW(
            wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return {nullptr, Reason(GetLastError())};
        auto source = std::make_unique<Win32RecordingSource>(handle);
        // Only a file on a disk: a pipe or a device (CON, NUL, a COM port) would be read for
        // ever or block.
        if (GetFileType(handle) != FILE_TYPE_DISK)
            return {nullptr, "it is a device or a pipe, not a file"};
        LARGE_INTEGER size{};
        const std::uint64_t bytes =
            GetFileSizeEx(handle, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
        return {std::move(source), {}, bytes};
    }
};

}  // namespace

std::unique_ptr<RecordingFileSystem> MakeSystemRecordingFileSystem() {
    return std::make_unique<Win32RecordingFileSystem>();
}

}  // namespace pidterm
