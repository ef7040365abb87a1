/*
 * Turns a recorded run into table rows, one for each set point change. Read feeds the file to a
 * reader, replays the result, and has Rows join each step report with the port, gains and error
 * integral that belong to its change. NewestPoint then picks the latest step from which a longer
 * file could be taken up. ReadOn starts at that point, keeps the rows before it and appends new
 * ones, and falls back to Read when the point cannot be used. Load only reads a recording, with
 * cancelling and progress.
 */
#include "RecordingSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "RecordingReader.h"
#include "RecordingStream.h"

namespace pidterm {

namespace {

// Load looks at its stop token and reports progress once a block, so this size also sets how
// quickly a cancel takes effect.
constexpr std::size_t kBlockBytes = 1 << 20;

// What a read taken up at a ReadOnPoint puts before the rows it makes: the samples and rows
// before the point, and the port connected on by then.
struct Before {
    // A read taken up at a point counts its samples from 0 again; adding this gives the number in
    // the whole file. With 1000 samples before the point, change sample 20 is sample 1020.
    std::size_t position = 0;
    std::size_t stepsKept = 0;
    std::string port;
};

// The port of the last connection made before sample `position`; `port` when none was.
std::string PortAt(const Recording& recording, std::size_t position, std::string port) {
    for (const TimedRunEvent& e : recording.Events()) {
        // An event's position is the number of samples before it, so one at exactly `position`
        // still happened before that sample and counts. Leaving early relies on the events being
        // in order of position.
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
    // Null when nothing had been reported by then; callers must test it.
    return found;
}

// Trapezoids of |set point - value| between the samples of [begin, end) that lie no further apart
// than a tick or two: a pause in sampling has no samples to integrate.
std::optional<double> AbsoluteErrorIntegral(const Recording& recording, const RunTimeline& timeline,
                                            std::size_t begin, std::size_t end, double setPoint) {
    if (end > timeline.Size()) end = timeline.Size();
    // One sample spans no time, so the result is empty rather than a misleading 0. Adding to
    // `begin` instead of subtracting from `end` keeps the unsigned arithmetic from wrapping when
    // `end` is the smaller.
    if (end < begin + 2) return std::nullopt;
    double sum = 0;
    double previousTime = timeline.Times().TimeAt(begin);
    double previousError = std::fabs(setPoint - recording.Temperature().YAt(begin));
    for (std::size_t k = begin + 1; k < end; ++k) {
        const double time = timeline.Times().TimeAt(k);
        const double error = std::fabs(setPoint - recording.Temperature().YAt(k));
        const double dt = time - previousTime;
        // Errors of 2 and 1 degrees half a second apart add 0.5 * 3 * 0.5 = 0.75, provided that
        // distance is within the gap limit.
        if (dt <= kUnsampledGap) sum += 0.5 * (error + previousError) * dt;
        // Moved on even when the interval was skipped, so that summing resumes with the first pair
        // after a pause.
        previousTime = time;
        previousError = error;
    }
    return sum;
}

RunTime WallTime(RunTime start, double seconds) {
    // Rounded to the nearest millisecond; negative seconds give a moment before the start, so
    // -0.25 is 250 ms earlier. The offset from UTC stays the one at the start for the whole run.
    return {start.unixMillis + std::llround(seconds * 1000), start.utcOffsetMinutes};
}

RunStep Row(const std::string& file, std::size_t number, const StepReport& report,
            const Recording& recording, const RunTimeline& timeline, std::size_t end,
            const Before& before) {
    RunStep row;
    row.file = file;
    // `number` counts from 1 within this read: with 4 rows kept, the first new one is number 5.
    row.number = before.stepsKept + number;
    row.when = WallTime(recording.Start(), report.changeTime);
    row.port = PortAt(recording, report.changeSample, before.port);
    row.setPointFrom = report.setPointFrom;
    row.setPointTo = report.setPointTo;
    if (const ReportedValues* read = ReadAt(timeline, report.changeSample)) {
        // Index 0 is the set point the regulator reported, so PG, IG and DG are at 1 to 3. Without
        // a report the gains keep their defaults.
        row.propGain = read->read[1];
        row.intlGain = read->read[2];
        row.deriGain = read->read[3];
    }
    row.changeSample = before.position + report.changeSample;
    row.changeSeconds = report.changeTime;
    row.samples = report.samples;
    row.step = report.Step();
    row.tooSmall = report.TooSmall();
    // With no start value, or a step too small to judge, the row still tells of the change but its
    // response figures stay unset.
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

std::vector<RunStep> Rows(const std::string& file, const Recording& recording,
                          const RecordingReplay& replay, const Before& before) {
    const RunTimeline& timeline = replay.Timeline();
    const auto reports = timeline.Steps().Reports();
    std::vector<RunStep> rows;
    rows.reserve(reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // The end is exclusive: a step's samples stop where the next change begins, so the next
        // set point's samples never enter this step's error integral.
        const std::size_t end =
            i + 1 < reports.size() ? reports[i + 1].changeSample : timeline.Size();
        rows.push_back(Row(file, i + 1, reports[i], recording, timeline, end, before));
    }
    return rows;
}

// The clock of the replay just before the event `events` of `recording` (Play's MoveTo, which
// CLEAR does not reach) with sample `position - 1` taken; `clock` before the recording.
double ClockBefore(const Recording& recording, std::size_t position, std::size_t events,
                   double clock) {
    // Needs `position` to be at least 1, or the index wraps; NewestPoint passes over a change at
    // sample 0 for this reason too. The clock only moves forward: a last sample at 10.0 s and an
    // event at 10.4 s give 10.4.
    clock = std::max(clock, recording.Seconds().YAt(position - 1));
    for (std::size_t i = 0; i < events && i < recording.Events().size(); ++i) {
        const TimedRunEvent& e = recording.Events()[i];
        if (e.event.kind != RunEventKind::Clear) clock = std::max(clock, e.seconds);
    }
    return clock;
}

// The newest step a longer file can be read on from: one with samples whose change sample
// begins a stretch of sample times of its own and follows a sample, at a restart. Else `kept`,
// the point the read began at, or nothing.
std::optional<ReadOnPoint> NewestPoint(const Recording& recording, const RecordingReplay& replay,
                                       const RecordingLoad& load,
                                       const std::vector<std::optional<std::uint64_t>>& hashes,
                                       const Before& before, std::optional<ReadOnPoint> kept) {
    const RunTimeline& timeline = replay.Timeline();
    const auto reports = timeline.Steps().Reports();
    // The clock is taken from the sample seconds, so without one for each sample no new point can
    // be worked out.
    if (recording.Seconds().Size() != recording.Size()) return kept;
    // The test comes before the decrement, so the body sees the last index down to 0 and the
    // unsigned counter never wraps inside it.
    for (std::size_t j = reports.size(); j-- > 0;) {
        const std::size_t change = reports[j].changeSample;
        // A change with no sample yet may still be taken back by the next SAVE.
        if (change == 0 || change >= recording.Size() || !timeline.Times().StartsRun(change))
            continue;
        const auto restart = std::find_if(load.restarts.begin(), load.restarts.end(), [&](auto& r) {
            return r.position == before.position + change;
        });
        // Hashes are matched to restarts by index, so both lists must keep the same order. A
        // restart without a hash is passed over, since a later read could not check the bytes
        // before it.
        const auto index = static_cast<std::size_t>(restart - load.restarts.begin());
        if (restart == load.restarts.end() || index >= hashes.size() || !hashes[index]) continue;
        ReadOnPoint point;
        point.restart = *restart;
        // Reports 0 to j - 1 are final; step j itself may gain samples, so it is read again.
        point.stepsKept = before.stepsKept + j;
        point.prefixHash = *hashes[index];
        // A restart counts events from the start of the file, while `recording` holds only those
        // since the kept point: 12 at the restart and 9 at the kept point leave 3 to go through.
        const std::size_t events = restart->events - (kept ? kept->restart.events : 0);
        point.resume.clock =
            ClockBefore(recording, change, events,
                        kept ? kept->resume.clock : -std::numeric_limits<double>::infinity());
        // Asked for the sample before the change: a report positioned at the change itself belongs
        // to what is read again and must not count as already in force.
        if (const ReportedValues* read = ReadAt(timeline, change - 1))
            point.resume.inForce = read->read;
        point.resume.lastValue = recording.Temperature().YAt(change - 1);
        point.port = PortAt(recording, change - 1, before.port);
        return point;
    }
    // An older point still holds, since the bytes before it were checked when this read began
    // there.
    return kept;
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
    return Rows(file, recording, replay, {});
}

RecordingLoad RecordingSteps::Load(RunsFiles& files, const std::string& folder,
                                   const std::string& name, std::stop_token stop,
                                   const RecordingReader::Progress& progress) {
    RecordingLoad failed;
    RecordingLoad stopped;
    stopped.cancelled = true;
    if (stop.stop_requested()) return stopped;
    RecordingFileSystem::Opened opened = files.Open(folder, name);
    if (!opened.source) {
        failed.error = "Cannot read " + name + ": " + opened.error + ".";
        return failed;
    }
    RecordingReader reader(name);
    const auto block = std::make_unique_for_overwrite<char[]>(kBlockBytes);
    std::uint64_t done = 0;
    for (;;) {
        if (stop.stop_requested()) return stopped;
        std::string error;
        const std::size_t got = opened.source->Read(block.get(), kBlockBytes, error);
        // Tested before the count: a failed read may also return 0, which would otherwise pass for
        // the end of the file and yield a shortened recording.
        if (!error.empty()) {
            failed.error = "Cannot read " + name + ": " + error + ".";
            return failed;
        }
        if (got == 0) break;
        reader.Feed({block.get(), got});
        done += got;
        // The size dates from the opening, so `done` can pass it when the file is still being
        // written.
        if (progress) progress(done, opened.size);
    }
    return reader.Finish();
}

RecordingSteps RecordingSteps::Read(RunsFiles& files, const std::string& folder,
                                    const RunsFiles::Entry& file,
                                    const StepResponseSettings& settings) {
    RecordingSteps result;
    result.file = file;
    RecordingReader reader(file.name);
    // Offset 0 and no expected hash feed the whole file; the restarts are hashed all the same, for
    // NewestPoint below.
    const RecordingStream::Fed fed =
        RecordingStream::Feed(files, folder, file.name, reader, 0, std::nullopt);
    if (!fed.error.empty()) {
        result.error = "Cannot read " + file.name + ": " + fed.error + ".";
        return result;
    }
    RecordingLoad load = reader.Finish();
    if (!load.recording) {
        result.error = load.error;
        return result;
    }
    result.start = load.recording->Start();
    result.note = Joined(load.notes);
    const RecordingReplay replay(*load.recording, settings);
    result.steps = Of(file.name, *load.recording, replay);
    result.readOn = NewestPoint(*load.recording, replay, load, fed.restartHashes, {}, std::nullopt);
    return result;
}

RecordingSteps RecordingSteps::ReadOn(RunsFiles& files, const std::string& folder,
                                      const RunsFiles::Entry& file,
                                      const StepResponseSettings& settings,
                                      const RecordingSteps& before) {
    const std::optional<ReadOnPoint>& point = before.readOn;
    // A file now shorter than the offset cannot have grown from the one read before. The kept rows
    // are copied without being worked out again, so `settings` must be those `before` was read
    // with.
    if (!point || !before.error.empty() || file.size < point->restart.offset ||
        point->stepsKept > before.steps.size())
        return Read(files, folder, file, settings);
    RecordingReader reader(file.name, point->restart, before.start);
    const RecordingStream::Fed fed = RecordingStream::Feed(
        files, folder, file.name, reader, point->restart.offset, point->prefixHash);
    // Errors are not reported from here: the whole read meets them itself and words the message,
    // and a replaced file gets rows of its own.
    if (!fed.error.empty() || fed.prefixDiffers) return Read(files, folder, file, settings);
    RecordingLoad load = reader.Finish();
    if (!load.recording) return Read(files, folder, file, settings);
    RecordingSteps result;
    result.file = file;
    result.start = before.start;
    result.note = Joined(load.notes);
    const RecordingReplay replay(*load.recording, settings, point->resume);
    const Before kept{point->restart.position, point->stepsKept, point->port};
    // With 5 rows and 4 kept, the fifth is dropped here and made anew below, now with the samples
    // added since.
    result.steps.assign(before.steps.begin(),
                        before.steps.begin() + static_cast<std::ptrdiff_t>(point->stepsKept));
    for (RunStep& row : Rows(file.name, *load.recording, replay, kept))
        result.steps.push_back(std::move(row));
    // Passing `point` keeps the old place when no later step qualifies, so the next growth need
    // not start from the beginning.
    result.readOn = NewestPoint(*load.recording, replay, load, fed.restartHashes, kept, point);
    return result;
}

}  // namespace pidterm
