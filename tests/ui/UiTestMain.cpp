// One application object for every test of the windows, as Qt allows only one per process.

#include <gtest/gtest.h>

#include "PidtermApplication.h"

int main(int argc, char** argv) {
    // Without a display: the offscreen platform, on a 1920 x 1200 screen at 96 dpi, where every
    // window fits at the places the layout gives (its default screen of 800 x 600 would move
    // them onto it).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" PIDTERM_OFFSCREEN_SCREEN);
    }
    pidterm::PidtermApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
