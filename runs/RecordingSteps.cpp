/*
 * Turns a recording file into table rows, one for each set point change. Read drives it: Load
 * feeds the file block by block to a RecordingReader, the finished recording is replayed with the
 * caller's settings, and Of pairs each step report of the replay's timeline with the port and
 * gains in force at that change. Failures travel as text in the result's error, which leaves the
 * steps empty. The lookups by sample position depend on events and reads being in ascending
 * position order.
 */
#include "RecordingSteps.h"

#include <cmath>
#include <memory>

#include "RecordingReader.h"

namespace pidterm {

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// The port of the last connection made before sample `position`.
std::string PortAt(const Recording& recording, std::size_t position) {
    std::string port;
    for (const TimedRunEvent& e : recording.Events()) {
        // An event's position is the X of the next sample, so one at exactly `position` still came
        // before that sample and counts.
        if (e.position > position) break;
        if (e.event.kind == RunEventKind::Connected || e.event.kind == RunEventKind::Reconnected)
            port = e.event.port;
    }
    return port;
}

// The values the regulator reported last before sample `position` was taken: a save's re-read
// is in force from the change's first sample on.
const ReportedValues* ReadAt(const RunTimeline& timeline, std::size_t position) {
    const ReportedValues* found = nullptr;
    for (const ReportedValues& read : timeline.Reads()) {
        if (read.position > position) break;
        found = &read;
    }
    return found;
}

// Trapezoids of |set point - value| between the samples of [begin, end) that lie no further apart
// than a tick or two: a pause in sampling has no samples to integrate.
std::optional<double> AbsoluteErrorIntegral(const Recording& recording, const RunTimeline& timeline,
                                            std::size_t begin, std::size_t end, double setPoint) {
    if (end > timeline.Size()) end = timeline.Size();
    // Fewer than two samples make no trapezoid. Adding to begin, not subtracting from end, keeps
    // the unsigned sum from wrapping when end is 0 or 1.
    if (end < begin + 2) return std::nullopt;
    double sum = 0;
    double previousTime = timeline.Times().TimeAt(begin);
    double previousError = std::fabs(setPoint - recording.Temperature().YAt(begin));
    for (std::size_t k = begin + 1; k < end; ++k) {
        const double time = timeline.Times().TimeAt(k);
        const double error = std::fabs(setPoint - recording.Temperature().YAt(k));
        const double dt = time - previousTime;
        // Errors of 4 and 2 one second apart add 0.5 * (4 + 2) * 1 = 3. Across a longer gap
        // nothing is added, but the previous sample still moves on, so the sum resumes from the
        // first sample after the pause.
        if (dt <= kUnsampledGap) sum += 0.5 * (error + previousError) * dt;
        previousTime = time;
        previousError = error;
    }
    return sum;
}

// The start's UTC offset is kept for the whole run, so a daylight saving change midway does not
// shift later rows.
RunTime WallTime(RunTime start, double seconds) {
    return {start.unixMillis + std::llround(seconds * 1000), start.utcOffsetMinutes};
}

RunStep Row(const std::string& file, std::size_t number, const StepReport& report,
            const Recording& recording, const RunTimeline& timeline, std::size_t end) {
    RunStep row;
    row.file = file;
    row.number = number;
    row.when = WallTime(recording.Start(), report.changeTime);
    row.port = PortAt(recording, report.changeSample);
    row.setPointFrom = report.setPointFrom;
    row.setPointTo = report.setPointTo;
    // Index 0 is the set point, so the three gains sit at 1 to 3. Without a read they stay empty.
    if (const ReportedValues* read = ReadAt(timeline, report.changeSample)) {
        row.propGain = read->read[1];
        row.intlGain = read->read[2];
        row.deriGain = read->read[3];
    }
    row.changeSample = report.changeSample;
    row.changeSeconds = report.changeTime;
    row.samples = report.samples;
    row.step = report.Step();
    row.tooSmall = report.TooSmall();
    // Without a start value, or with a step too small to judge, the row still says where the
    // change is, but its response figures stay unset.
    if (!report.startValue || row.tooSmall) return row;
    row.riseTime = report.riseTime;
    row.overshoot = report.overshoot;
    row.overshootPercent = report.overshootPercent;
    row.peakTime = report.peakTime;
    row.settlingTime = report.settlingTime;
    if (report.steadyState) row.steadyStateError = report.steadyState->mean;
    row.iae =
        AbsoluteErrorIntegral(recording, timeline, report.changeSample, end, report.setPointTo);
    return row;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : " ") + line;
    return text;
}

}  // namespace

std::vector<RunStep> RecordingSteps::Of(const std::string& file, const Recording& recording,
                                        const RecordingReplay& replay) {
    const RunTimeline& timeline = replay.Timeline();
    const auto reports = timeline.Steps().Reports();
    std::vector<RunStep> rows;
    rows.reserve(reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // A response runs up to the next change's first sample, exclusive. With changes at samples
        // 100 and 250 of 400, the ranges are [100, 250) and [250, 400).
        const std::size_t end =
            i + 1 < reports.size() ? reports[i + 1].changeSample : timeline.Size();
        rows.push_back(Row(file, i + 1, reports[i], recording, timeline, end));
    }
    return rows;
}

RecordingLoad RecordingSteps::Load(RunsFiles& files, const std::string& folder,
                                   const std::string& name) {
    RecordingLoad failed;
    RecordingFileSystem::Opened opened = files.Open(folder, name);
    if (!opened.source) {
        failed.error = "Cannot read " + name + ": " + opened.error + ".";
        return failed;
    }
    RecordingReader reader(name);
    const auto block = std::make_unique_for_overwrite<char[]>(kBlockBytes);
    for (;;) {
        std::string error;
        const std::size_t got = opened.source->Read(block.get(), kBlockBytes, error);
        // Tested before the count: a failed read can also return 0 and would otherwise pass for
        // the end of the file, giving a cut-off recording as a whole one.
        if (!error.empty()) {
            failed.error = "Cannot read " + name + ": " + error + ".";
            return failed;
        }
        if (got == 0) break;
        reader.Feed({block.get(), got});
    }
    return reader.Finish();
}

RecordingSteps RecordingSteps::Read(RunsFiles& files, const std::string& folder,
                                    const RunsFiles::Entry& file,
                                    const StepResponseSettings& settings) {
    RecordingSteps result;
    result.file = file;
    RecordingLoad load = Load(files, folder, file.name);
    // The result keeps `file` even here, so the table can still show which recording failed.
    if (!load.recording) {
        result.error = load.error;
        return result;
    }
    result.start = load.recording->Start();
    result.note = Joined(load.notes);
    const RecordingReplay replay(*load.recording, settings);
    result.steps = Of(file.name, *load.recording, replay);
    return result;
}

}  // namespace pidterm
