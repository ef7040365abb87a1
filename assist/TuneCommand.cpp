/*
 * Loads a recording, splits its samples into set point changes, picks one and prints its analysis.
 * Each check before the pick writes its reason to `err` and returns 1 with `out` untouched.
 */
#include "TuneCommand.h"

#include <algorithm>

#include "RecordingReader.h"
#include "RecordingSamples.h"
#include "TuningAssistant.h"

namespace pidterm {

namespace {

// A tie goes to the earliest step, as max_element keeps the first. An empty list would give index
// 0, past the end, so the caller must rule it out first.
std::size_t Longest(const std::vector<StepSpan>& steps) {
    const auto longest = std::max_element(
        steps.begin(), steps.end(),
        [](const auto& a, const auto& b) { return a.end - a.change < b.end - b.change; });
    return static_cast<std::size_t>(longest - steps.begin());
}

}  // namespace

int TuneCommand(const std::string& path, std::optional<std::size_t> step,
                RecordingFileSystem& files, std::ostream& out, std::ostream& err) {
    const RecordingLoad load = RecordingReader::Open(path, files);
    if (!load.recording) {
        err << "pidterm: " << load.error << "\n";
        return 1;
    }
    const RunSamples run = SamplesOf(*load.recording);
    const std::vector<StepSpan> steps = StepsOf(run);
    if (steps.empty()) {
        err << "pidterm: no usable step: " << path << " has no set point change\n";
        return 1;
    }
    if (step && (*step == 0 || *step > steps.size())) {
        err << "pidterm: no usable step: " << path << " has " << steps.size() << " set point change"
            << (steps.size() == 1 ? "" : "s") << ", not " << *step << "\n";
        return 1;
    }
    // Step 2 reads steps[1]; the check above has refused 0, which would wrap here.
    const std::size_t index = step ? *step - 1 : Longest(steps);
    out << "Step " << index + 1 << " of " << steps.size() << " in " << path << "\n";
    const TuningAnalysis analysis = AnalyseStep(run, steps[index]);
    out << AnalysisText(analysis);
    // The analysis is already on `out`, so exit code 1 can come with text there.
    if (analysis.refusal.empty() && !analysis.suggestions.empty()) return 0;
    err << "pidterm: " << (analysis.refusal.empty() ? "no gains fit the fields" : analysis.refusal)
        << "\n";
    return 1;
}

}  // namespace pidterm
