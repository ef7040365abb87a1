#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "ReadOnPoint.h"
#include "Recording.h"
#include "RecordingReader.h"
#include "RecordingReplay.h"
#include "RunStep.h"
#include "RunsFiles.h"
#include "StepResponseSettings.h"

namespace pidterm {

/// One recording in the runs' table: its set point changes, or why it has none to give.
struct RecordingSteps {
    /// The file as it was listed when it was read: the index knows it by these.
    RunsFiles::Entry file;
    /// When the recording began; zero when it could not be read.
    RunTime start;
    /// Why the recording could not be read (not a recording, empty, unreadable); it then stands
    /// in the table as one row saying so.
    std::string error;
    /// What was left out of a recording that was read (a torn last line, rows with a bad field).
    std::string note;
    std::vector<RunStep> steps;
    /// Where a read of the file, once grown, may be taken up; nothing when it is read whole.
    std::optional<ReadOnPoint> readOn;

    bool operator==(const RecordingSteps&) const = default;

    /// The changes of `recording`, one row each, from `replay` (its timeline, as a reopened run
    /// draws it): the step reports, the values read back at each change, the port connected on.
    static std::vector<RunStep> Of(const std::string& file, const Recording& recording,
                                   const RecordingReplay& replay);

    /// Reads the recording `name` in `folder`; the messages name it by `name`. `stop` is looked
    /// at before each block of a megabyte: once requested the read ends, `cancelled` set.
    /// `progress` is told the bytes read after each block, of the file's size when opened.
    static RecordingLoad Load(RunsFiles& files, const std::string& folder, const std::string& name,
                              std::stop_token stop = {},
                              const RecordingReader::Progress& progress = {});

    /// Reads `file` in `folder` and replays it with the step reports settling as `settings`
    /// says; a file that cannot be read gives its reason in `error`. Never throws for a bad file.
    static RecordingSteps Read(RunsFiles& files, const std::string& folder,
                               const RunsFiles::Entry& file, const StepResponseSettings& settings);

    /// Reads `file` as Read does, `before` being what was read of it when it was shorter: from
    /// `before`'s ReadOnPoint on when the file begins with the bytes it had there (the rows
    /// before it kept), else whole. Equal to Read either way.
    static RecordingSteps ReadOn(RunsFiles& files, const std::string& folder,
                                 const RunsFiles::Entry& file, const StepResponseSettings& settings,
                                 const RecordingSteps& before);
};

}  // namespace pidterm
