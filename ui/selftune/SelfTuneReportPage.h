#pragma once

#include <QString>

#include "ReportPage.h"
#include "SelfTuneReport.h"

namespace pidterm {

/// The tuning session's report on one page: the same sections as its text (SelfTuneReport), with
/// the measured step and the predicted curves drawn between the model and the tables, and, given
/// the session's `run`, the last try's answer against its prediction below the tries.
ReportPage SelfTuneReportPage(const SelfTuneSettings& settings, const SelfTuneSummary& summary,
                              const RunSamples* run = nullptr);

/// Writes the report at `path`: a PDF page where it ends in .pdf, else the text. Empty, or why
/// not.
QString WriteSelfTuneReport(const QString& path, const SelfTuneSettings& settings,
                            const SelfTuneSummary& summary, const RunSamples* run = nullptr);

}  // namespace pidterm
