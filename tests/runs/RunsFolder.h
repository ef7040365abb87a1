#pragma once

// A temporary folder of recordings reached through the system's RunsFiles, with what the tests
// do to the files between scans.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RunsFiles.h"
#include "TempFolder.h"

namespace pidterm::test {

class RunsFolder {
public:
    std::string Folder() const { return m_temp.Path().string(); }
    std::filesystem::path PathOf(const std::string& name) const { return m_temp.Path() / name; }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    void Append(const std::string& name, const std::string& text) const {
        std::ofstream(PathOf(name), std::ios::binary | std::ios::app) << text;
    }
    /// Moves the file's modification time by `seconds`, as a copy over it would.
    void Touch(const std::string& name, int seconds) const {
        const auto path = PathOf(name);
        std::filesystem::last_write_time(
            path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
    }

    std::unique_ptr<RunsFiles> files = MakeSystemRunsFiles();

private:
    TempFolder m_temp;
};

}  // namespace pidterm::test
