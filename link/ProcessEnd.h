#pragma once

namespace pidterm {

/// The fatal end of the program.
class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    /// Ends the process at once with `code`: no window is closed, no handler runs, nothing is
    /// flushed. Never returns.
    [[noreturn]] virtual void Exit(int code) = 0;
};

/// Ends the real process with _Exit.
class ImmediateProcessEnd final : public ProcessEnd {
public:
    [[noreturn]] void Exit(int code) override;
};

}  // namespace pidterm
