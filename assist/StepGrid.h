#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LawReading.h"
#include "OvenModel.h"
#include "RunSamples.h"

namespace pidterm {

/// A step's samples on a uniform grid, what the fit reads: the output each grid point's period
/// felt, the temperature, and where a pause in sampling is only bridged.
struct StepGrid {
    std::vector<double> output;
    std::vector<double> temperature;
    /// 1 where no sample lies within half a period: the temperature only bridges a pause.
    std::vector<std::uint8_t> bridged;
    /// 1 where the output over the period is not known: the regulator may have switched between
    /// full output and its law between the samples around it (EdgeOfRange); empty when it is
    /// known throughout.
    std::vector<std::uint8_t> unknownOutput;
    /// The first grid point at or after the change's sample.
    std::size_t changeIndex = 0;
};

/// The first sample the fit takes for `step`: where the set point changed in a pause of at
/// most 30 s (SAVE stops sampling), the unbroken samples up to 120 s before it too (their output
/// is known, so the dead time's first samples need not be given up); else the change itself.
std::size_t FirstSampleOfStep(const RunSamples& run, std::size_t change, double period);

/// The samples from `first` to `step.end` on a grid of `period` seconds: the temperature
/// interpolated, the output held from the sample before (by the law's reading, `rangeLaw` as in
/// OutputAt), and in the pause before the change, from when the new set point was taken, the
/// output that set point asks for at the bridged temperature. Under the range law, the periods
/// whose output is not known (EdgeOfRange, the readings' noise taken from the step's samples) are
/// marked. `first` <= `step.change` <
/// `step.end`, `period` > 0.
/// With `law` (its P and I scales read), the pause's output after the change is the law's, run
/// from the integral last reported on the bridged temperature, or with `model` on that model's
/// answer from rest at the last reading before the pause.
StepGrid ResampleStep(const RunSamples& run, const StepSpan& step, std::size_t first, double period,
                      bool rangeLaw, const LawReading* law = nullptr,
                      const OvenModel* model = nullptr);

}  // namespace pidterm
