#pragma once

#include <array>
#include <functional>
#include <string>

#include "ControlPanel.h"
#include "ParamField.h"
#include "SamplingController.h"

namespace pidterm {

/// Writes a text into a parameter field, as the operator's typing would.
using PutField = std::function<void(ParamField, const std::string&)>;

/// The nine texts of a save, indexed by ParamField.
using SavedTexts = std::array<std::string, 9>;

/// A save made as the operator makes one: STOP when sampling runs, the nine texts in the fields,
/// SAVE, and START again when sampling ran. The same exchanges, pauses and recording rows as the
/// buttons', so a save made for the operator (the alarms' safe set point, the tuning session) is
/// recorded and marked as theirs are. The caller holds every text to what the regulator takes: a
/// refused value ends the program. Nothing is sent while the link is lost; returns whether the
/// save was made. A kept link the save lost leaves sampling stopped while it is down and lets it
/// go on when the link is back, as it ran before the save.
bool SaveAsOperator(ControlPanel& panel, SamplingController& sampling, const PutField& putField,
                    const SavedTexts& texts);

}  // namespace pidterm
