#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace pidterm {

/// Runs the tuning session's long work: the step's analysis while it is recorded (a tenth of a
/// second or so), the try's prediction (two predicted steps, about 10 ms) and the refine's
/// analysis of the try's step with its predictions (tens of milliseconds). The session hands it
/// one piece of work at a time and takes the result from a later sample or tick, once Done()
/// says so; a window keeps the work off its thread with WorkerStepAnalyser.
class StepAnalyser {
public:
    virtual ~StepAnalyser() = default;

    /// Starts `work`, which owns everything it reads and writes. Called only when Done().
    virtual void Run(std::function<void()> work) = 0;

    /// Whether the work last started has finished (true before any): what it wrote may be read
    /// from then on. Never waits.
    virtual bool Done() = 0;
};

/// At once, on the caller's thread: Done() right after Run(). The batch run's and the tests'
/// analyser, and the session's own when it is given none, so that a batch run is deterministic.
class InlineStepAnalyser final : public StepAnalyser {
public:
    void Run(std::function<void()> work) override { work(); }
    bool Done() override { return true; }
};

/// On a thread of its own for each piece of work. Destroyed while one runs, it waits for it: at
/// most the one analysis's time.
class WorkerStepAnalyser final : public StepAnalyser {
public:
    void Run(std::function<void()> work) override {
        m_running = std::async(std::launch::async, std::move(work));
    }
    bool Done() override {
        if (!m_running.valid()) return true;
        if (m_running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        m_running.get();  // what the work threw, thrown here
        return true;
    }

private:
    std::future<void> m_running;
};

}  // namespace pidterm
