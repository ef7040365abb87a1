#pragma once

#include <string>
#include <vector>

namespace pidterm::test {

/// One ordered record of what the fakes saw, so tests can check the order across them.
struct EventLog {
    std::vector<std::string> events;

    /// False makes the fakes skip composing and recording their events, for callers that never
    /// look at them (the fuzz target), where the record would cost most of the time.
    bool recording = true;

    void Add(std::string event) {
        if (recording) events.push_back(std::move(event));
    }

    /// The events without the reads, which most tests do not care about.
    std::vector<std::string> WithoutReads() const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e.rfind("read", 0) != 0) out.push_back(e);
        }
        return out;
    }

    /// Every event joined by '|', for death tests that print it to stderr.
    std::string Joined() const {
        std::string out;
        for (const auto& e : events)
            out += e + "|";
        return out;
    }
};

/// Makes control bytes readable in event texts: CR as \r, LF as \n, others as \xNN.
inline std::string Printable(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace pidterm::test
