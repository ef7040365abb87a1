#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pidterm {

/// The built regulator-sim program running as a child process for one test.
class SimProcess {
public:
    /// Starts regulator-sim with `args` and reads the device path from its first output line.
    explicit SimProcess(const std::vector<std::string>& args);
    /// Kills the program if it still runs.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    /// The pseudo-terminal path it printed; empty when it printed none within seconds.
    const std::string& PortPath() const { return m_portPath; }

    /// Sends SIGTERM and returns the exit status as waitpid gives it (-1 when it would not end).
    int Stop();

    /// Waits up to a few seconds for the program to end by itself; its waitpid status, or -1.
    int WaitForExit();

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_portPath;
};

}  // namespace pidterm
