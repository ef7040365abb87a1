#include "RecordingName.h"

#include "RecordingTime.h"

namespace pidterm {

namespace {

constexpr std::size_t kPortBytes = 40;

bool Kept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

std::string RecordingName::SafePort(std::string_view port) {
    for (std::string_view prefix : {"/dev/", "\\\\.\\"}) {
        if (port.substr(0, prefix.size()) == prefix) {
            port.remove_prefix(prefix.size());
            break;
        }
    }
    std::string safe;
    for (char c : port) {
        if (safe.size() == kPortBytes) break;
        safe += Kept(c) ? c : (c == '/' || c == '\\') ? '-' : '_';
    }
    return safe.empty() ? "port" : safe;
}

// The ISO time's characters with those a file name cannot hold on Windows (the colons) and the
// T and milliseconds left out: 2026-12-13T14:05:09.200 → 2026-12-13_14-05-09.
std::string RecordingName::Make(RunTime start, std::string_view port, int attempt) {
    char time[RecordingTime::kLength];
    RecordingTime::Format(start, time);
    std::string name(time, 19);
    name[10] = '_';
    name[13] = '-';
    name[16] = '-';
    name += '_';
    name += SafePort(port);
    if (attempt > 1) name += '-' + std::to_string(attempt);
    return name + ".csv";
}

}  // namespace pidterm
