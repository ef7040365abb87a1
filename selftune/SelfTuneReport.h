#pragma once

#include <string>
#include <vector>

#include "SelfTuneSession.h"

namespace pidterm {

/// A table of the report: headings and rows of cells, as text.
struct SelfTuneReportTable {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};

/// What a tuning session's report says, in the order it says it; the page (PDF) and the text
/// file are both made from it, so they never disagree. Numbers with '.' in any locale.
struct SelfTuneReport {
    std::string title;
    std::vector<std::string> settings;  ///< the goal and the operator's limits
    std::vector<std::string> outcome;   ///< how it ended and why
    std::vector<std::string> model;     ///< the oven's model and its fit; why none
    std::vector<std::string> measured;  ///< the measured step's figures
    SelfTuneReportTable predicted;      ///< each suggestion's gains and predicted figures
    std::vector<std::string> gains;     ///< before and after
    SelfTuneReportTable tries;          ///< achieved against predicted
    std::vector<std::string> cost;      ///< the time taken and the saves made
};

/// The report of a session with these settings and summary, at any phase (a session still
/// running says so).
SelfTuneReport ReportOf(const SelfTuneSettings& settings, const SelfTuneSummary& summary);

/// The report as a plain text file: each section under its heading, tables in aligned columns.
std::string ReportText(const SelfTuneReport& report);

}  // namespace pidterm
