#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "RecordingClock.h"
#include "RecordingFileSystem.h"

namespace pidterm::test {

/// Clocks that move only when told: the steady time, the wall time at steady time zero and a
/// fixed offset, so rows come out the same on every machine.
class FakeRecordingClock final : public RecordingClock {
public:
    std::chrono::steady_clock::time_point steady{std::chrono::hours(1000)};
    std::chrono::system_clock::time_point wall{std::chrono::milliseconds(1797167109000)};
    std::int32_t offsetMinutes = 60;

    void Advance(std::chrono::milliseconds by) {
        steady += by;
        wall += by;
    }

    std::chrono::steady_clock::time_point Steady() override { return steady; }
    std::chrono::system_clock::time_point Wall() override { return wall; }
    std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point) override {
        return offsetMinutes;
    }
};

/// Files kept in memory. Counts writes and syncs, and fails whatever it is told to fail.
class FakeRecordingFileSystem final : public RecordingFileSystem {
public:
    struct File {
        std::string bytes;
        int syncs = 0;
        int writes = 0;
        bool open = false;
        std::size_t bytesSynced = 0;  // the size of the file at the last sync
    };

    std::map<std::string, File> files;  // by path: folder + '/' + name
    std::string folderError;            // MakeFolder fails with it
    std::string createError;            // CreateNew fails with it
    std::string writeError;             // every Write fails with it...
    std::size_t writeErrorAfter = 0;    // ...once this many bytes are in the file (cut there)
    std::string syncError;              // every Sync fails with it
    int foldersMade = 0;
    // Called as MakeFolder, CreateNew, Write or Sync begins, with its name ("Sync"), on the
    // recorder's writer thread: to see where they run, or to hold the writer up.
    std::function<void(const char*)> onCall;

    std::string MakeFolder(const std::string&) override {
        if (onCall) onCall("MakeFolder");
        ++foldersMade;
        return folderError;
    }

    Created CreateNew(const std::string& folder, const std::string& name) override {
        if (onCall) onCall("CreateNew");
        if (!createError.empty()) return {nullptr, false, createError};
        const std::string path = folder + '/' + name;
        if (files.count(path) != 0) return {nullptr, true, "File exists"};
        File& file = files[path];
        file.open = true;
        return {std::make_unique<Writer>(*this, file), false, {}};
    }

    Opened OpenToRead(const std::string& path) override {
        const auto found = files.find(path);
        if (found == files.end()) return {nullptr, "No such file or directory"};
        return {std::make_unique<Reader>(found->second.bytes), {}, found->second.bytes.size()};
    }

    /// The only file made; fails the test's expectations by being empty when there is none.
    const File& Only() const {
        static const File none;
        return files.size() == 1 ? files.begin()->second : none;
    }

private:
    class Writer final : public RecordingFile {
    public:
        Writer(FakeRecordingFileSystem& system, File& file) : m_system(system), m_file(file) {}
        ~Writer() override { m_file.open = false; }

        std::string Write(std::string_view bytes) override {
            if (m_system.onCall) m_system.onCall("Write");
            ++m_file.writes;
            if (m_system.writeError.empty()) {
                m_file.bytes += bytes;
                return {};
            }
            const std::size_t room = m_system.writeErrorAfter > m_file.bytes.size()
                                         ? m_system.writeErrorAfter - m_file.bytes.size()
                                         : 0;
            if (bytes.size() <= room) {
                m_file.bytes += bytes;
                return {};
            }
            m_file.bytes += bytes.substr(0, room);
            return m_system.writeError;
        }

        std::string Sync() override {
            if (m_system.onCall) m_system.onCall("Sync");
            if (!m_system.syncError.empty()) return m_system.syncError;
            ++m_file.syncs;
            m_file.bytesSynced = m_file.bytes.size();
            return {};
        }

    private:
        FakeRecordingFileSystem& m_system;
        File& m_file;
    };

    class Reader final : public RecordingSource {
    public:
        explicit Reader(std::string bytes) : m_bytes(std::move(bytes)) {}
        std::size_t Read(char* into, std::size_t size, std::string&) override {
            const std::size_t count = std::min(size, m_bytes.size() - m_at);
            std::copy_n(m_bytes.data() + m_at, count, into);
            m_at += count;
            return count;
        }

    private:
        std::string m_bytes;
        std::size_t m_at = 0;
    };
};

}  // namespace pidterm::test
