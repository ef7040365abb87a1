#pragma once

#include <future>
#include <optional>

#include "RunSamples.h"
#include "TuningAssistant.h"

namespace pidterm {

/// Runs the assistant's analysis of the session's step while it is recorded. The session asks
/// for one at a time and takes the result from a later sample; the analysis takes a tenth of a
/// second or so, which a window keeps off its thread with WorkerStepAnalyser.
class StepAnalyser {
public:
    virtual ~StepAnalyser() = default;

    /// Starts the analysis of `step` of `run` (the analyser's own copy). Called only when no
    /// result is outstanding.
    virtual void Request(RunSamples run, StepSpan step, TuningOptions options) = 0;

    /// The result of the last request once it is there (then nothing until the next request);
    /// nothing while it runs.
    virtual std::optional<TuningAnalysis> Take() = 0;
};

/// At once, on the caller's thread: Take() gives the result right after Request(). The batch
/// run's and the tests' analyser, and the session's own when it is given none.
class InlineStepAnalyser final : public StepAnalyser {
public:
    void Request(RunSamples run, StepSpan step, TuningOptions options) override {
        m_result = AnalyseStep(run, step, options);
    }
    std::optional<TuningAnalysis> Take() override {
        std::optional<TuningAnalysis> result = std::move(m_result);
        m_result.reset();
        return result;
    }

private:
    std::optional<TuningAnalysis> m_result;
};

/// On a thread of its own for each request. Destroyed while one runs, it waits for it: at most
/// the one analysis's time.
class WorkerStepAnalyser final : public StepAnalyser {
public:
    void Request(RunSamples run, StepSpan step, TuningOptions options) override {
        m_running = std::async(std::launch::async,
                               [run = std::move(run), step, options = std::move(options)] {
                                   return AnalyseStep(run, step, options);
                               });
    }
    std::optional<TuningAnalysis> Take() override {
        if (!m_running.valid() ||
            m_running.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return std::nullopt;
        return m_running.get();
    }

private:
    std::future<TuningAnalysis> m_running;
};

}  // namespace pidterm
