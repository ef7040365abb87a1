#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace pidterm::test {

/// One tty as the kernel shows it: its folder lives under devices/, class/tty/<name> links to it,
/// hardware-backed ttys have a `device` link to their bus device, serial-core ports a `type`.
struct Tty {
    const char* name;
    bool deviceLink;
    std::optional<std::string> type;
};

/// A sysfs tree in a temporary folder, for PortDiscoveryOptions::sysRoot. Ttys may come and go
/// as adapters are plugged in and out.
class FakeSysfs {
public:
    explicit FakeSysfs(const std::vector<Tty>& ttys = {}) {
        std::filesystem::create_directories(Sys() / "class" / "tty");
        for (const auto& tty : ttys) {
            Add(tty);
        }
    }
    std::filesystem::path Sys() const { return m_root.Path() / "sys"; }

    void Add(const Tty& tty) {
        namespace fs = std::filesystem;
        const fs::path bus = Sys() / "devices" / "bus" / tty.name;
        const fs::path folder = bus / "tty" / tty.name;
        fs::create_directories(folder);
        m_root.WriteFile(fs::relative(folder / "dev", m_root.Path()), "188:0\n");
        if (tty.deviceLink) {
            fs::create_directory_symlink(fs::path("../.."), folder / "device");
        }
        if (tty.type) {
            m_root.WriteFile(fs::relative(folder / "type", m_root.Path()), *tty.type);
        }
        fs::create_directory_symlink(fs::path("../../devices/bus") / tty.name / "tty" / tty.name,
                                     Sys() / "class" / "tty" / tty.name);
    }

    void Remove(const std::string& name) {
        std::filesystem::remove(Sys() / "class" / "tty" / name);
        std::filesystem::remove_all(Sys() / "devices" / "bus" / name);
    }

private:
    TempFolder m_root;
};

}  // namespace pidterm::test
