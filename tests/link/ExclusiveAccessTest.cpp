// Exclusive access to the port, the end of a hung-up line, and the resources of failed
// connections, against real pseudo-terminals. Cases with an unprivileged process fork a child
// that drops to the user nobody; they are skipped when the tests do not run as root.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeOperator.h"
#include "PosixSerialChannel.h"
#include "PtyPair.h"
#include "PtyRegulator.h"
#include "RegulatorProtocol.h"

namespace pidterm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::PtyPair;
using test::PtyRegulator;

const std::string kBusy = "message:Port is busy and cann't be opened./I/O Error!";
const std::string kNoDevice = "message:Cann't communicate with device/Commincation Error!";
const std::string kNoSettings = "message:Cann't configurate COM-port/Configuration Error!";

/// A terminal on the real termios channel. Its pauses do not sleep: the pty regulator answers at
/// once, and every read still waits up to 100 ms for its bytes.
struct Terminal {
    test::EventLog log;
    test::FakeOperator op{log};
    test::RecordingPause pause{log};
    test::ThrowingProcessEnd end;
    PosixSerialChannel channel;
    RegulatorProtocol protocol{channel, pause, op, end};

    std::string LastMessage() const {
        for (auto e = log.events.rbegin(); e != log.events.rend(); ++e) {
            if (e->rfind("message:", 0) == 0) return *e;
        }
        return {};
    }
};

bool IsRoot() {
    return ::geteuid() == 0;
}

/// Becomes the user nobody for good; false when that fails.
bool DropToNobody() {
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
           ::setuid(0) != 0;
}

enum ConnectOutcome { kConnected = 10, kToldBusy = 11, kOtherFailure = 12, kNoPrivilegeDrop = 13 };

/// Connects a fresh terminal to `port` in a forked child running as nobody; how it went.
int ConnectAsNobody(const std::string& port) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!DropToNobody()) ::_exit(kNoPrivilegeDrop);
        Terminal terminal;
        if (terminal.protocol.ConnectRegulator(port)) ::_exit(kConnected);
        ::_exit(terminal.LastMessage() == kBusy ? kToldBusy : kOtherFailure);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int ConnectAsThisUser(const std::string& port) {
    Terminal terminal;
    if (terminal.protocol.ConnectRegulator(port)) return kConnected;
    return terminal.LastMessage() == kBusy ? kToldBusy : kOtherFailure;
}

/// A pty with a regulator answering on its master; the slave may be opened by anyone, so that
/// only the port's holder can keep a user out.
class HeldPort : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty.path.empty()) << "openpty failed";
        ASSERT_EQ(::chmod(pty.path.c_str(), 0666), 0);
    }
    PtyPair pty;
    PtyRegulator regulator{pty.master};
};

TEST_F(HeldPort, SecondTerminalIsToldItIsBusyAndTheFirstKeepsSampling) {
    Terminal first;
    ASSERT_TRUE(first.protocol.ConnectRegulator(pty.path)) << first.log.Joined();

    Terminal second;
    EXPECT_FALSE(second.protocol.ConnectRegulator(pty.path));
    EXPECT_EQ(second.LastMessage(), kBusy);

    const Sample s = first.protocol.QuerySample();
    EXPECT_DOUBLE_EQ(s.Temperature(first.protocol.T_Divisor()), 25.5);
    EXPECT_EQ(first.LastMessage(), "");
}

TEST_F(HeldPort, SecondTerminalOfAnUnprivilegedUserIsToldItIsBusyUntilTheFirstEnds) {
    if (!IsRoot()) GTEST_SKIP() << "dropping to nobody needs root";
    auto first = std::make_unique<Terminal>();
    ASSERT_TRUE(first->protocol.ConnectRegulator(pty.path));

    EXPECT_EQ(ConnectAsNobody(pty.path), kToldBusy);
    EXPECT_DOUBLE_EQ(first->protocol.QuerySample().Temperature(16), 25.5) << "first still works";

    first.reset();
    EXPECT_EQ(ConnectAsNobody(pty.path), kConnected) << "the port was refused for its holder only";
}

enum class Hold { Flock, Exclusive };
enum class User { This, Nobody };

/// Another program holding the port open in a child process, by flock alone or by TIOCEXCL
/// alone, until destroyed.
class PortHolder {
public:
    PortHolder(const std::string& port, Hold how, User user) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = Take(port, how, user, ready[1]);
            char byte = 0;
            while (::read(release[0], &byte, 1) > 0) {
            }
            // A pty keeps its exclusive flag for as long as its master lives; a program that
            // lets go of a real port leaves it with the last close.
            if (how == Hold::Exclusive) ::ioctl(fd, TIOCNXCL);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 0;
        m_holding = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~PortHolder() {
        if (m_release >= 0) ::close(m_release);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    bool Holding() const { return m_holding; }

private:
    /// Opens and holds the port as told, reports 'y' or 'n' on `ready`; the descriptor.
    static int Take(const std::string& port, Hold how, User user, int ready) {
        bool ok = user == User::This || DropToNobody();
        const int fd = ok ? ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
        if (how == Hold::Flock) {
            ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        } else {
            ok = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0;
        }
        (void)!::write(ready, ok ? "y" : "n", 1);
        return fd;
    }

    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
};

struct HoldCase {
    const char* name;
    Hold how;
    User holder;
    User terminal;
};

class OtherProgram : public HeldPort, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(OtherProgram, HoldingThePortMakesItBusyUntilItLetsGo) {
    const HoldCase& c = GetParam();
    if ((c.holder == User::Nobody || c.terminal == User::Nobody) && !IsRoot()) {
        GTEST_SKIP() << "dropping to nobody needs root";
    }
    const auto connect = c.terminal == User::Nobody ? ConnectAsNobody : ConnectAsThisUser;
    {
        PortHolder holder(pty.path, c.how, c.holder);
        ASSERT_TRUE(holder.Holding());
        EXPECT_EQ(connect(pty.path), kToldBusy);
    }
    EXPECT_EQ(connect(pty.path), kConnected);
}

// Root ignores TIOCEXCL in the kernel; the terminal refuses such a port to root all the same.
INSTANTIATE_TEST_SUITE_P(
    ExclusiveAccess, OtherProgram,
    ::testing::Values(
        HoldCase{"FlockTerminalSameUser", Hold::Flock, User::This, User::This},
        HoldCase{"FlockTerminalNobody", Hold::Flock, User::This, User::Nobody},
        HoldCase{"ExclusiveByNobodyTerminalRoot", Hold::Exclusive, User::Nobody, User::This},
        HoldCase{"ExclusiveByNobodyTerminalNobody", Hold::Exclusive, User::Nobody, User::Nobody}),
    [](const auto& info) { return info.param.name; });

/// A fresh empty folder, removed with its content.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "pidterm-access-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        if (!path.empty()) fs::remove_all(path);
    }
};

TEST(VanishedPort, ThatWasListedIsReportedBusy) {
    PtyPair pty;
    ASSERT_FALSE(pty.path.empty());
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // As /dev/serial/by-id names an adapter: the link goes when the adapter is unplugged, and
    // a link whose device node has gone stays behind dangling.
    const fs::path removed = folder.path / "usb-adapter-port0";
    const fs::path dangling = folder.path / "usb-adapter-port1";
    fs::create_symlink(pty.path, removed);
    fs::create_symlink(folder.path / "ttyUSB7", dangling);
    const std::vector<std::string> listed = {removed.string(), dangling.string()};
    fs::remove(removed);

    for (const std::string& port : listed) {
        Terminal terminal;
        EXPECT_FALSE(terminal.protocol.ConnectRegulator(port)) << port;
        EXPECT_EQ(terminal.LastMessage(), kBusy) << port;
    }
}

// ---- a hang-up ends the program without spinning ---------------------------------------------

/// CPU seconds that process `pid` has used so far, from /proc (clock-tick resolution).
double CpuSecondsSoFar(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string skip;
    for (int field = 3; field < 14; ++field)
        fields >> skip;
    long long utime = 0;
    long long stime = 0;
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

/// Samples five times a second, as the control panel does, until the link is lost.
[[noreturn]] void SampleForever(const std::string& port, int connected) {
    test::EventLog log;
    test::FakeOperator op{log};
    ThreadPause pause;
    ImmediateProcessEnd end;
    PosixSerialChannel channel;
    RegulatorProtocol protocol{channel, pause, op, end};
    if (!protocol.ConnectRegulator(port)) ::_exit(3);
    (void)!::write(connected, "c", 1);
    for (;;) {
        protocol.QuerySample();
        std::this_thread::sleep_for(30ms);  // the rest of the 200 ms timer period
    }
}

TEST(HangUp, EndsASamplingTerminalWithCodeOneWithoutABusyLoop) {
    PtyPair pty;
    ASSERT_FALSE(pty.path.empty());
    auto regulator = std::make_unique<PtyRegulator>(pty.master);
    int connected[2];
    ASSERT_EQ(::pipe(connected), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pty.master);  // the parent's master alone decides when the line hangs up
        SampleForever(pty.path, connected[1]);
    }
    ASSERT_GT(pid, 0);
    ::close(connected[1]);
    char byte = 0;
    ASSERT_EQ(::read(connected[0], &byte, 1), 1) << "the child did not connect";
    ::close(connected[0]);
    std::this_thread::sleep_for(500ms);  // a few samples

    const double cpuBefore = CpuSecondsSoFar(pid);
    regulator.reset();
    pty.CloseMaster();
    const auto hangUp = Clock::now();

    int status = 0;
    rusage usage{};
    pid_t done = 0;
    while ((done = ::wait4(pid, &status, WNOHANG, &usage)) == 0 && Clock::now() - hangUp < 10s)
        std::this_thread::sleep_for(5ms);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the terminal did not end after the hang-up";
    }
    const double wall = std::chrono::duration<double>(Clock::now() - hangUp).count();
    const double cpuTotal =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double cpuAfter = cpuTotal - cpuBefore;
    std::printf("hang-up to exit: %.3f s wall, %.3f s CPU\n", wall, cpuAfter);
    RecordProperty("cpu_ms_after_hangup", static_cast<int>(cpuAfter * 1000));

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(wall, 3.0) << "a lost line ends within seconds";
    EXPECT_LT(cpuAfter, 0.2) << "the process spun after the hang-up";
}

// ---- failed connections leave nothing open -----------------------------------------------------

int OpenDescriptors() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    return count;
}

TEST(FailedConnections, HundredInARowLeaveNoDescriptorOpen) {
    PtyPair held;
    PtyPair refusing;
    ASSERT_FALSE(held.path.empty());
    ASSERT_FALSE(refusing.path.empty());
    PtyRegulator regulator{held.master};
    // Answers CONNECT with four wrong bytes, so that each failed attempt ends at once.
    PtyRegulator wrongAnswer{refusing.master, "NAK!"};
    Terminal holder;
    ASSERT_TRUE(holder.protocol.ConnectRegulator(held.path));
    TempFolder folder;
    const std::string regularFile = (folder.path / "not-a-port").string();
    std::ofstream(regularFile) << "x";

    struct Case {
        std::string port;
        std::string message;
    };
    const Case cases[] = {{held.path, kBusy},
                          {refusing.path, kNoDevice},
                          {"/dev/null", kNoSettings},
                          {regularFile, kNoSettings}};
    for (const Case& c : cases) {
        Terminal terminal;
        const int before = OpenDescriptors();
        for (int i = 0; i < 100; ++i) {
            ASSERT_FALSE(terminal.protocol.ConnectRegulator(c.port)) << c.port;
            ASSERT_EQ(terminal.LastMessage(), c.message) << c.port;
        }
        EXPECT_EQ(OpenDescriptors(), before) << c.port;
    }
}

}  // namespace
}  // namespace pidterm
