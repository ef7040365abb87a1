/*
 * Hands argument lists to ReadCommandLine and checks the CommandLine that comes back; no
 * application is started. Read puts a program path before the words, as in a real argument list. A
 * result with endAtOnce set carries the text to print, the exit code and the stream to use;
 * otherwise its other fields describe the run. Most tests walk a table, and SCOPED_TRACE names the
 * failing row by its words.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace pidterm {
namespace {

// `words` is taken by value, so the prepend changes a copy and a row's own list can still be
// printed as it was typed.
CommandLine Read(QStringList words) {
    words.prepend(QStringLiteral("/usr/bin/pidterm"));
    return ReadCommandLine(words);
}

TEST(CommandLine, NoArgumentsRunTheControlPanelAndRecord) {
    const CommandLine line = Read({});
    EXPECT_FALSE(line.endAtOnce);
    EXPECT_TRUE(line.record);
    EXPECT_TRUE(line.openFile.isEmpty());
}

TEST(CommandLine, OptionsOfARun) {
    struct Row {
        QStringList words;
        bool record;
        QString openFile;
    };
    // A value may follow its option as the next word or after '='. Spaces and commas in a file
    // name must come through unsplit.
    const Row rows[] = {
        {{"--no-record"}, false, ""},
        {{"--open", "run.csv"}, true, "run.csv"},
        {{"--open=run one.csv"}, true, "run one.csv"},
        {{"--no-record", "--open", "/tmp/a,b.csv"}, false, "/tmp/a,b.csv"},
        // Qt's own options are QApplication's.
        {{"-platform", "offscreen", "-reverse"}, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.join(' ').toStdString());
        const CommandLine line = Read(row.words);
        EXPECT_FALSE(line.endAtOnce);
        EXPECT_EQ(line.record, row.record);
        EXPECT_EQ(line.openFile, row.openFile);
    }
}

TEST(CommandLine, AlarmsForOneSession) {
    EXPECT_FALSE(Read({}).alarms.has_value());
    // One argument sets several alarms, split at the commas; "away=3/60s" gives both the margin,
    // 3, and the time, 60 seconds. The rate alarm is not named, so it must stay off.
    const CommandLine line = Read({"--alarm", "above=250,below=20,away=3/60s"});
    EXPECT_FALSE(line.endAtOnce);
    ASSERT_TRUE(line.alarms.has_value());
    EXPECT_TRUE(line.alarms->above.on && line.alarms->below.on && line.alarms->away.on);
    EXPECT_EQ(line.alarms->above.limit, 250);
    EXPECT_EQ(line.alarms->margin, 3);
    EXPECT_EQ(line.alarms->away.seconds, 60);
    EXPECT_FALSE(line.alarms->rate.on);
}

TEST(CommandLine, TuneTakesARecordingAndOptionallyAStep) {
    const CommandLine longest = Read({"--tune", "run.csv"});
    EXPECT_FALSE(longest.endAtOnce);
    EXPECT_EQ(longest.tuneFile, "run.csv");
    // 0 means that no step was asked for. It cannot be mistaken for a typed number, because
    // "--step 0" is refused as a usage error below.
    EXPECT_EQ(longest.tuneStep, 0);
    EXPECT_EQ(Read({"--tune=run.csv", "--step=3"}).tuneStep, 3);
    EXPECT_TRUE(Read({}).tuneFile.isEmpty());
}

TEST(CommandLine, RunsTakeAFolderOptionallyAndCsv) {
    struct Row {
        QStringList words;
        QString folder;
        bool csv;
    };
    // The folder is a plain argument, not a value of --runs, so it may stand before or after it.
    // In the last row --csv directly follows --runs and must still be read as an option, leaving
    // the folder empty.
    const Row rows[] = {
        {{"--runs"}, "", false},
        {{"--runs", "/data/runs"}, "/data/runs", false},
        {{"/data/runs", "--runs", "--csv"}, "/data/runs", true},
        {{"--runs", "--csv"}, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.join(' ').toStdString());
        const CommandLine line = Read(row.words);
        EXPECT_FALSE(line.endAtOnce);
        EXPECT_TRUE(line.runs);
        EXPECT_EQ(line.runsFolder, row.folder);
        EXPECT_EQ(line.csv, row.csv);
    }
    EXPECT_FALSE(Read({}).runs);
}

TEST(CommandLine, HelpAndVersionEndWithCodeZeroOnStandardOutput) {
    const CommandLine help = Read({"--help"});
    EXPECT_TRUE(help.endAtOnce);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_FALSE(help.toErrorStream);
    EXPECT_TRUE(help.output.startsWith("Usage: pidterm [options]\n"));
    for (const char* option : {"--open <FILE>", "--no-record", "--runs", "--csv", "--tune <FILE>",
                               "--step <N>", "--version", "--help"})
        EXPECT_TRUE(help.output.contains(option)) << option;

    // The other spellings of help must give the very same text, so checking the options once above
    // covers them too.
    EXPECT_EQ(Read({"--help-all"}).output, help.output);
    EXPECT_EQ(Read({"-h"}).output, help.output);

    const CommandLine version = Read({"--version"});
    EXPECT_TRUE(version.endAtOnce);
    EXPECT_EQ(version.exitCode, 0);
    // The version is a string literal macro joined to its neighbours at compile time, so the build
    // must define it with its quotes.
    EXPECT_EQ(version.output, QStringLiteral("pidterm " PIDTERM_TEST_VERSION "\n"));
}

TEST(CommandLine, UsageErrorsEndWithCodeTwoAndTheUsageOnStandardError) {
    struct Row {
        QStringList words;
        QString reason;
    };
    // Reasons are compared word for word. "--open" lacks a value while "--open=" has an empty one,
    // and each has its own message. With "--runs a b" the first word is taken as the folder, so
    // only 'b' is unexpected.
    const Row rows[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"-x"}, "Unknown option 'x'."},
        {{"--open"}, "Missing value after '--open'."},
        {{"--open="}, "--open needs the FILE of a recording."},
        {{"COM3"}, "Unexpected argument 'COM3'."},
        {{"--no-record=yes"}, "Unexpected value after '--no-record'."},
        {{"--tune="}, "--tune needs the FILE of a recording."},
        {{"--tune", "a.csv", "--open", "b.csv"}, "--tune and --open cannot be given together."},
        {{"--step", "2"}, "--step is given only with --tune."},
        {{"--tune", "a.csv", "--step", "0"}, "--step needs a set point change's number, from 1."},
        {{"--tune", "a.csv", "--step", "two"}, "--step needs a set point change's number, from 1."},
        {{"--alarm", "above=hot"}, "--alarm: cannot read the alarm \"above=hot\"."},
        {{"--alarm=away=0/60s"}, "--alarm: the margin must be above 0."},
        {{"--alarm", "safe=300"},
         "--alarm: the safe set point must be a whole number from 0 to 250."},
        {{"--csv"}, "--csv is given only with --runs."},
        {{"--runs", "a", "b"}, "Unexpected argument 'b'."},
        {{"--runs", "--open", "a.csv"}, "--runs cannot be given with --open or --tune."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.join(' ').toStdString());
        const CommandLine line = Read(row.words);
        EXPECT_TRUE(line.endAtOnce);
        EXPECT_EQ(line.exitCode, 2);
        EXPECT_TRUE(line.toErrorStream);
        // Only the beginning is compared: the reason on its own line, then the first line of the
        // usage. The option list after it is checked by the help test.
        EXPECT_TRUE(
            line.output.startsWith("pidterm: " + row.reason + "\nUsage: pidterm [options]\n"))
            << line.output.toStdString();
    }
}

}  // namespace
}  // namespace pidterm
