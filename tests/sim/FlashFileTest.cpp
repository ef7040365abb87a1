/*
 * Checks that a regulator's parameter set survives in a text file, and what happens when that file
 * is absent, damaged or cannot be written. Some tests call Save and Load directly; the restart
 * tests hand the FlashFile to a RegulatorDevice, change values by command, then build both again
 * from the same path. Each test works in its own temporary folder and reads FlashFile's messages
 * back from a string stream.
 */
#include "FlashFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RegulatorDevice.h"

namespace pidterm {
namespace {

namespace fs = std::filesystem;

class FlashFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the pattern is a mutable string that holds the
        // real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "sim-flash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path() const { return (m_dir / "flash").string(); }
    void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
    std::string Read() const {
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t FilesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {}));
    }

    fs::path m_dir;
    std::ostringstream m_diagnostics;
};

// The defaults of these four are 60, 10, 1000 and 100, so a Load that fell back to them cannot
// pass for one that read the file.
RegulatorParams Changed() {
    RegulatorParams p;
    p.setPoint = 75;
    p.regulationRange = 5;
    p.pwmResolution = 255;
    p.deriLimit = 0;
    return p;
}

TEST_F(FlashFileTest, MissingFileGivesTheDefaultsQuietlyAndCreatesNothing) {
    FlashFile flash(Path(), m_diagnostics);
    EXPECT_EQ(flash.Load(), RegulatorParams{});
    EXPECT_EQ(m_diagnostics.str(), "");
    EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(FlashFileTest, SavedSetIsLoadedBackAndNoTemporaryFileRemains) {
    FlashFile flash(Path(), m_diagnostics);
    ASSERT_TRUE(flash.Save(Changed()));
    // The second save meets an existing file, so replacing is covered as well as creating.
    ASSERT_TRUE(flash.Save(Changed()));
    EXPECT_EQ(FlashFile(Path(), m_diagnostics).Load(), Changed());
    EXPECT_EQ(FilesInDir(), 1u);
    EXPECT_EQ(m_diagnostics.str(), "");
}

TEST_F(FlashFileTest, DamagedFileIsReportedAndReplacedByTheDefaults) {
    const std::string good = FlashFile::Format(Changed());
    const std::string damaged[] = {
        "",
        "garbage",
        good.substr(0, good.size() - 1),        // cut inside the last line
        good.substr(0, good.rfind("PWM_RES")),  // a parameter missing
        good + "PG 5\n",                        // a parameter twice
        good + "\n",                            // an empty line
        "regulator-sim flash 2\n" + good.substr(good.find('\n') + 1),
        good.substr(0, good.find("SET_T")) + "SET_T 999\n" + good.substr(good.find("PG")),
        good.substr(0, good.find("SET_T")) + "SET_T seventy\n" + good.substr(good.find("PG")),
        good + std::string(5000, '#'),
    };
    for (const std::string& text : damaged) {
        Write(text);
        // Emptied for each text, or the report on an earlier one would satisfy the search for
        // "damaged".
        m_diagnostics.str("");
        FlashFile flash(Path(), m_diagnostics);
        EXPECT_EQ(flash.Load(), RegulatorParams{}) << text;
        EXPECT_NE(m_diagnostics.str().find("damaged"), std::string::npos) << text;
        // No Save is called here: Load itself has rewritten the file.
        EXPECT_EQ(Read(), FlashFile::Format(RegulatorParams{})) << text;
    }
}

TEST_F(FlashFileTest, UnwritableFolderFailsTheSaveAndSaysSo) {
    // The parent folder does not exist, so creating the file fails even for root, which permission
    // bits would not stop.
    FlashFile flash((m_dir / "missing-folder" / "flash").string(), m_diagnostics);
    EXPECT_FALSE(flash.Save(Changed()));
    EXPECT_NE(m_diagnostics.str().find("cannot write"), std::string::npos);
}

TEST_F(FlashFileTest, DeviceValuesSurviveARestart) {
    {
        // The device is given a pointer to flash, so flash is declared first and destroyed last.
        // The block ends both, leaving the file as the only way for values to reach the second
        // pair.
        FlashFile flash(Path(), m_diagnostics);
        RegulatorDevice device(flash.Load(), {}, &flash);
        ASSERT_EQ(device.Receive(SimTime{0}, "SET_T 75 \rRR 5 \rPG 9x \r").answer, "OK! OK! ERR! ");
    }
    FlashFile flash(Path(), m_diagnostics);
    RegulatorDevice device(flash.Load(), {}, &flash);
    // SET_T comes back first as 75 and RR eighth as 5; PG is still 50 because "9x" was refused.
    EXPECT_EQ(device.Receive(SimTime{0}, "GET_ALL_PARAMS\r").answer,
              "75 50 2 20 1000 600 100 5 1000 4 ");
}

// A regulator that holds its gains with a decimal keeps them so across a restart, and its
// defaults are the whole regulator's values.
TEST_F(FlashFileTest, DecimalGainsSurviveARestart) {
    RegulatorLaw law;
    law.gainDecimals = 1;
    {
        // The file is told the number of decimals separately from the device, and both are given
        // 1.
        FlashFile flash(Path(), m_diagnostics, 1);
        RegulatorDevice device(flash.Load(), {}, &flash, {}, law);
        ASSERT_EQ(device.Receive(SimTime{0}, "IG 0.4 \r").answer, "OK! ");
    }
    EXPECT_NE(Read().find("IG 0.4\n"), std::string::npos) << Read();
    FlashFile flash(Path(), m_diagnostics, 1);
    RegulatorDevice device(flash.Load(), {}, &flash, {}, law);
    EXPECT_EQ(device.Receive(SimTime{0}, "GET_ALL_PARAMS\r").answer,
              "60 50.0 0.4 20.0 1000 600 100 10 1000 4 ");
    EXPECT_EQ(m_diagnostics.str(), "");
}

}  // namespace
}  // namespace pidterm
