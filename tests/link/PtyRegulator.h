/*
 * Runs a thread that collects bytes from a pty master into a line and, at each CR, writes a fixed
 * reply chosen by the command text. Construction starts the thread and destruction joins it; the
 * descriptor stays the caller's to close, and must outlive this object.
 */
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <utility>

namespace pidterm::test {

/// Plays a regulator on the master side of a pty: answers every command that ends in a CR.
class PtyRegulator {
public:
    /// Answers on `fd` until destroyed; CONNECT gets `connectAnswer`.
    explicit PtyRegulator(int fd, std::string connectAnswer = "OK!")
        : m_fd(fd), m_connectAnswer(std::move(connectAnswer)), m_thread([this] { Run(); }) {}
    ~PtyRegulator() {
        // The thread sees the flag after at most one 20 ms poll, which bounds the join.
        m_stop = true;
        m_thread.join();
    }
    std::map<std::string, std::string> stored;

private:
    void Run() {
        std::string line;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char c = 0;
            if (read(m_fd, &c, 1) != 1) return;
            if (c != '\r') {
                line += c;
                continue;
            }
            Answer(line);
            line.clear();
        }
    }
    void Answer(const std::string& line) {
        std::string reply;
        if (line == "CONNECT") {
            reply = m_connectAnswer;
        } else if (line == "GET_ALL_PARAMS") {
            reply = "40 10 2 3 100 50 20 5 255 4 ";
        } else if (line == "GET") {
            // Against the four fraction bits reported above, 8 means 8/16, so this reads as 25.5.
            reply = "25 8 -3 4 " + std::to_string(++m_samples) + " ";
        } else if (!line.empty()) {
            reply = "OK! ";
        }
        if (!reply.empty()) (void)!write(m_fd, reply.data(), reply.size());
    }

    int m_fd;
    std::string m_connectAnswer;
    int m_samples = 0;
    std::atomic<bool> m_stop{false};
    // Declared last so that the members Run uses are initialised before it starts.
    std::thread m_thread;
};

}  // namespace pidterm::test
