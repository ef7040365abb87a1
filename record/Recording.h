#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "RunEvent.h"
#include "SeriesStore.h"

namespace pidterm {

/// A recorded run as it was opened. Each sample row is a point at X = its position among the
/// run's samples (0, 1, 2, ... in file order, whatever its sample number says, so a CLEAR does
/// not fold the run onto itself) in five series kept as the live graphs keep theirs
/// (SeriesStore); the events sit at their positions, and the set point and range texts as
/// recorded.
class Recording {
public:
    /// The set point and range texts the samples from `position` on were recorded with.
    struct Reference {
        std::size_t position = 0;
        std::string setPoint;
        std::string range;

        bool operator==(const Reference&) const = default;
    };

    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    /// The number of samples; every series holds one point per sample (until
    /// KeepTemperatureOnly or ForgetSeconds).
    std::size_t Size() const { return m_temperature.Size(); }

    /// Seconds since the recording began, as the `seconds` column gives them.
    const SeriesStore& Seconds() const { return m_seconds; }
    const SeriesStore& Temperature() const { return m_temperature; }
    const SeriesStore& Proportional() const { return m_proportional; }
    const SeriesStore& Integral() const { return m_integral; }
    const SeriesStore& Differential() const { return m_differential; }

    /// In file order, so in ascending position.
    const std::vector<TimedRunEvent>& Events() const { return m_events; }

    /// Each change of the texts, in ascending position; the first at the first sample.
    const std::vector<Reference>& References() const { return m_references; }

    /// The texts the sample at `position` was recorded with; nothing without samples.
    const Reference* ReferenceAt(std::size_t position) const;

    /// The wall-clock moment the recording began, as its first sample's row states it (its time
    /// minus its seconds), else its first START's or first event's; zero for an empty file.
    RunTime Start() const { return m_start; }

    /// Gives back the memory of every series but the temperature, for a run kept only to show
    /// its temperature.
    void KeepTemperatureOnly();
    /// Gives back the memory of the seconds, for a run shown by the samples' positions only.
    void ForgetSeconds() { m_seconds.Clear(); }

    /// Bytes held for the samples (the five series' points and summaries).
    std::size_t MemoryBytes() const;

private:
    friend class RecordingReader;

    SeriesStore m_seconds;
    SeriesStore m_temperature;
    SeriesStore m_proportional;
    SeriesStore m_integral;
    SeriesStore m_differential;
    std::vector<TimedRunEvent> m_events;
    std::vector<Reference> m_references;
    RunTime m_start;
};

}  // namespace pidterm
