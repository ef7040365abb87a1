/*
 * Runs executable paths through ApplicationTitle: folders are dropped, the name is cut at its
 * first full stop, and everything after the first character is lowered, so "PIDTERM.EXE" gives
 * "Pidterm" while "pidterm" keeps its small p.
 */
#include "ApplicationTitle.h"

#include <gtest/gtest.h>

namespace pidterm {
namespace {

struct TitleRow {
    const char* executable;
    const char* title;
};

TEST(ApplicationTitle, IsTheFileNameUpToItsFirstFullStopWithTheRestOfItLowered) {
    const TitleRow rows[] = {
        {"pidterm", "pidterm"},
        {"PidTerm.exe", "Pidterm"},
        {"PIDTERM.EXE", "Pidterm"},
        {"a.b.c", "a"},
        {"PIDTERM", "Pidterm"},
        {"/usr/local/bin/PidTerm", "Pidterm"},
        {"/opt/pid.term/bin/pidterm", "pidterm"},  // a folder's full stop cuts nothing
        {"/opt/bin/.pidterm", ""},
    };
    for (const TitleRow& row : rows) {
        EXPECT_EQ(ApplicationTitle(QString::fromUtf8(row.executable)), row.title) << row.executable;
    }
}

}  // namespace
}  // namespace pidterm
