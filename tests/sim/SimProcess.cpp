/*
 * Spawns the simulator with its standard output on a pipe and takes the first line as the port
 * path. A positive m_pid means a child not yet reaped: WaitForExit resets it on reaping, and the
 * destructor kills whatever is left. Failures to start leave the path empty instead of throwing.
 */
#include "SimProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace pidterm {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(5);

/// The first line `fd` delivers before `deadline`, without its line feed.
std::string ReadFirstLine(int fd, Clock::time_point deadline) {
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        // One byte at a time, so nothing after the line feed is taken from the pipe.
        char c = 0;
        if (::read(fd, &c, 1) != 1) {
            return {};
        }
        if (c == '\n') {
            return line;
        }
        line.push_back(c);
    }
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args) {
    int out[2] = {-1, -1};
    if (::pipe(out) != 0) {
        return;
    }
    std::vector<std::string> all{REGULATOR_SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers reach into the strings of `all`, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        // Keeps the later kill and waitpid calls from acting on a process that never started.
        m_pid = -1;
    }
    // With the parent's write end closed as well, a child that dies early gives end of file at
    // once instead of a five-second wait.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    m_stdout = out[0];
    if (m_pid > 0) {
        m_portPath = ReadFirstLine(m_stdout, Clock::now() + kPatience);
    }
}

SimProcess::~SimProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0) {
        ::close(m_stdout);
    }
}

int SimProcess::Stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
    }
    // A child that outlasts the wait yields -1 and keeps its m_pid, so the destructor still kills
    // it.
    return WaitForExit();
}

int SimProcess::WaitForExit() {
    const auto deadline = Clock::now() + kPatience;
    while (m_pid > 0 && Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The pid may be reused once reaped, so it must not be signalled again; a second call
            // returns -1 at once.
            m_pid = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}  // namespace pidterm
