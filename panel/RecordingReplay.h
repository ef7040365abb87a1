#pragma once

#include <optional>

#include "Recording.h"
#include "RunClock.h"
#include "RunTimeline.h"
#include "StepResponseSettings.h"

namespace pidterm {

/// The timeline of a recorded run, made as the live run made its own: each sample and event of
/// the recording is fed, in file order, to a RunTimeline whose clock reads the recorded seconds.
/// So the real time of each sample, the pauses, the SAVE markers, the set point steps and the
/// step reports come out as the live graphs had them, from the same code.
///
/// The sample numbers are the samples' positions in the file: a CLEAR, which the live graphs
/// fold their X at, leaves the reopened run whole, and the response under way goes on through it.
/// The settling band is `settings` for every change (the recording does not keep it).
class RecordingReplay {
public:
    /// What a replay of a recording read on from the middle of its file (RecordingRestart) needs
    /// of the part before: the run's clock as it stood, the values in force, the last temperature.
    struct Resume {
        double clock = 0;
        std::optional<ParamsRead> inForce;
        std::optional<double> lastValue;
    };

    /// Reads `recording`'s seconds (the sampling period per sample where they were let go),
    /// temperatures and events; it need not outlive the replay.
    explicit RecordingReplay(const Recording& recording, const StepResponseSettings& settings = {});
    /// Replays `tail`, the rest of a run, on from where `resume` left it: its step reports are
    /// those of the whole run's from the tail's first change on, the tail's positions from 0.
    RecordingReplay(const Recording& tail, const StepResponseSettings& settings,
                    const Resume& resume);
    RecordingReplay(const RecordingReplay&) = delete;
    RecordingReplay& operator=(const RecordingReplay&) = delete;

    const RunTimeline& Timeline() const { return m_timeline; }

private:
    void PlayAll(const Recording& recording);
    void Play(const TimedRunEvent& event);

    RecordedRunClock m_clock;
    RunTimeline m_timeline;
};

}  // namespace pidterm
