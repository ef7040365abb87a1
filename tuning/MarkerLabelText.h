#pragma once

#include <array>
#include <string>

#include "ParamField.h"

namespace pidterm {

/// The nine parameter texts, indexed by ParamField, as the regulator reported them.
using ParamTexts = std::array<std::string, 9>;

/// The label of a pause between two samples (STOP, then START): "paused 2 min 14 s".
std::string PauseLabel(double seconds);

/// The label of a gap the lost link made in sampling: "link lost 12 s".
std::string LinkLostLabel(double seconds);

/// The label of a SAVE: each parameter whose text the re-read changed, by its save command's
/// keyword, in the order a save sends them, e.g. "SET_T 60 → 80, PG 12 → 15"; an empty text shows
/// as "(empty)". "SAVE, nothing changed" when no text changed.
std::string SaveLabel(const ParamTexts& before, const ParamTexts& after);

}  // namespace pidterm
