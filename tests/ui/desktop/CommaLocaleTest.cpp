// The program started under a locale with a decimal comma: the C library's figures keep their
// '.', so that the analysis's notes, the session's rows and the alarms' texts read as the rest of
// the program's figures; the windows' own locale stays the operator's. Its own program, since the
// application object takes the environment's locale once, when it is made.

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <string>

#include "AlarmWatch.h"
#include "PidtermApplication.h"

namespace {

bool g_commaLocale = false;

TEST(CommaLocale, TheCLibraryFormatsFiguresWithAPointTheWindowsWithTheOperatorsComma) {
    if (!g_commaLocale) GTEST_SKIP() << "no German locale on this machine";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    EXPECT_EQ(std::string(text), "0.5");
    EXPECT_EQ(pidterm::AlarmValueText(251.3), "251.3");
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
}

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name) != nullptr) {
            qputenv("LC_ALL", name);
            g_commaLocale = true;
            break;
        }
    std::setlocale(LC_ALL, "C");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pidterm::PidtermApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
