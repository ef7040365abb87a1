// The port list read from the real registry key HKLM\HARDWARE\DEVICEMAP\SERIALCOMM. The values
// are written by scripts/test-windows, which names the list they must give in
// PIDTERM_SERIALCOMM_EXPECT: the port names in order, separated by commas (empty for an empty
// list), or "missing" when it has deleted the key. Without it the tests are skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PortDiscovery.h"

namespace pidterm {
namespace {

using Names = std::vector<std::string>;

/// Records the message and turns the end of the process into an exception.
class RecordingFailure final : public PortDiscoveryFailure {
public:
    struct Exited {
        int code;
    };
    std::vector<std::string> messages;

    void ShowMessage(const std::string& text, const std::string& caption) override {
        messages.push_back(text + "/" + caption);
    }
    [[noreturn]] void Exit(int code) override { throw Exited{code}; }
};

Names Split(const std::string& text) {
    Names names;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto comma = text.find(',', start);
        const auto end = comma == std::string::npos ? text.size() : comma;
        names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

class SerialCommKey : public ::testing::Test {
protected:
    void SetUp() override {
        const char* expected = std::getenv("PIDTERM_SERIALCOMM_EXPECT");
        if (expected == nullptr) {
            GTEST_SKIP() << "PIDTERM_SERIALCOMM_EXPECT not set: the key is prepared by "
                            "scripts/test-windows";
        }
        m_expected = expected;
    }

    std::string m_expected;
    CommPortsList list;
    RecordingFailure failure;
};

TEST_F(SerialCommKey, GivesThePortsSortedAsTheScriptWroteThem) {
    if (m_expected == "missing") GTEST_SKIP() << "the key was deleted for this run";
    FillCommPortsList(list, PortDiscoveryOptions{}, failure);
    EXPECT_EQ(list.Names(), Split(m_expected));
    EXPECT_TRUE(failure.messages.empty());
}

TEST_F(SerialCommKey, MissingKeyTellsAndEndsWithOne) {
    if (m_expected != "missing") GTEST_SKIP() << "the key exists in this run";
    try {
        FillCommPortsList(list, PortDiscoveryOptions{}, failure);
        ADD_FAILURE() << "returned without the key";
    } catch (const RecordingFailure::Exited& exited) {
        EXPECT_EQ(exited.code, 1);
    }
    EXPECT_EQ(failure.messages, (Names{"Cann't open registry!/Regisry Error!"}));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(SerialCommKey, ReadingAgainGivesTheSameListWhileTheKeyIsThere) {
    if (m_expected == "missing") GTEST_SKIP() << "the key was deleted for this run";
    EXPECT_TRUE(TryFillCommPortsList(list, PortDiscoveryOptions{}));
    EXPECT_EQ(list.Names(), Split(m_expected));
}

TEST_F(SerialCommKey, ReadingAgainWithoutTheKeyKeepsTheListAndGoesOn) {
    if (m_expected != "missing") GTEST_SKIP() << "the key exists in this run";
    list.Add("COM7");
    EXPECT_FALSE(TryFillCommPortsList(list, PortDiscoveryOptions{}));
    EXPECT_EQ(list.Names(), Names{"COM7"});
}

}  // namespace
}  // namespace pidterm
