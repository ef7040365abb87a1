#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "AlarmSettings.h"

namespace pidterm {

/// What the command line asks of a run (`pidterm --help` lists it).
struct CommandLine {
    /// Ends the program at once with `exitCode`, after `output` is printed on standard output
    /// (`--help`, `--version`) or, for a usage error, on standard error (`toErrorStream`).
    bool endAtOnce = false;
    int exitCode = 0;
    QString output;
    bool toErrorStream = false;

    /// Runs are recorded unless `--no-record` is given (for this run only; the graphs' "Record
    /// runs" setting is left as it is).
    bool record = true;
    /// `--reconnect`: a lost link is tried again and the run goes on, for this session only
    /// (the graphs' "After a lost link" setting is left as it is).
    bool reconnect = false;
    /// `--alarm LIST`: these alarms for this session only (the graphs' "Alarms…" settings are
    /// left as they are).
    std::optional<AlarmSettings> alarms;
    /// `--open FILE`: only this recording is shown, in its read-only windows; no port is opened.
    QString openFile;
    /// `--tune FILE [--step N]`: the tuning analysis of a recording's set point change (the Nth,
    /// from 1; 0 for the one with the most samples) printed as text; no window is opened.
    QString tuneFile;
    int tuneStep = 0;
    /// `--runs [FOLDER]`: the runs' window on the recordings in FOLDER (empty: the recordings
    /// folder), alone; no port is opened. With `--csv` the table is printed as CSV instead, and
    /// no window is opened.
    bool runs = false;
    QString runsFolder;
    bool csv = false;
};

/// Reads `arguments` (the program's path first, as QCoreApplication::arguments() gives them).
/// Unknown options, a missing FILE and stray words are usage errors: exit code 2, the reason and
/// the usage on standard error.
CommandLine ReadCommandLine(const QStringList& arguments);

}  // namespace pidterm
