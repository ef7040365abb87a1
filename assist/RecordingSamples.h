#pragma once

#include "Recording.h"
#include "RunSamples.h"

namespace pidterm {

/// The samples of a recorded run with the regulator's values in force at each: those of the
/// last connection or save before it (samples before any have none: fullOutput 0). The set point
/// and range are those recorded with each sample.
RunSamples SamplesOf(const Recording& recording);

/// The regulator's values one parameter read reported, as numbers beside the gains' texts.
RegulatorSettings SettingsOf(const ParamsRead& read);

}  // namespace pidterm
