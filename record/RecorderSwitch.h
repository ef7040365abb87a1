#pragma once

namespace pidterm {

/// Turns the recording of runs on and off, as the operator chooses.
class RecorderSwitch {
public:
    virtual ~RecorderSwitch() = default;

    /// Off: the file being written is closed and no new one begins until it is on again.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
};

}  // namespace pidterm
