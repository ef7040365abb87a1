/*
 * Lays a recorded run out as sample columns, in one pass that moves through the samples and the
 * run's events together. Each reported parameter read becomes a new settings entry, and each
 * sample stores the index of the latest one, so samples share entries instead of copying them.
 */
#include "RecordingSamples.h"

#include <cstdlib>

#include "GainText.h"

namespace pidterm {

namespace {

// Text that yields no number counts as 0, which as a limit holds its constituent at 0.
double Number(const std::string& text) {
    return GainTextValue(text).value_or(0);
}

}  // namespace

RegulatorSettings SettingsOf(const ParamsRead& read) {
    RegulatorSettings s;
    s.propGainText = read[1];
    s.intlGainText = read[2];
    s.deriGainText = read[3];
    s.propGain = Number(read[1]);
    s.intlGain = Number(read[2]);
    s.deriGain = Number(read[3]);
    s.propLimit = Number(read[4]);
    s.intlLimit = Number(read[5]);
    s.deriLimit = Number(read[6]);
    s.range = Number(read[kReadRange]);
    s.fullOutput = Number(read[8]);
    return s;
}

RunSamples SamplesOf(const Recording& recording) {
    RunSamples run;
    const std::size_t n = recording.Size();
    run.settings.emplace_back();  // nothing read yet
    std::size_t event = 0;
    const auto& events = recording.Events();
    for (std::size_t k = 0; k < n; ++k) {
        // The cursor never goes back, so events must come in ascending position. An event at
        // position 5 already governs sample 5; of several there, the last one wins.
        for (; event < events.size() && events[event].position <= k; ++event) {
            const RunEvent& e = events[event].event;
            // What the regulator reported when connected, reconnected or saved to holds from
            // there on, as the run's timeline takes it for the window.
            if (e.kind == RunEventKind::Connected || e.kind == RunEventKind::Reconnected ||
                e.kind == RunEventKind::Save)
                run.settings.push_back(SettingsOf(e.read));
            if (e.kind == RunEventKind::Save) run.saves.push_back(events[event].seconds);
        }
        // Before any report this is 0, the empty entry; after two reports it is 2.
        run.settingsIndex.push_back(run.settings.size() - 1);
        run.seconds.push_back(recording.Seconds().YAt(k));
        run.temperature.push_back(recording.Temperature().YAt(k));
        run.proportional.push_back(recording.Proportional().YAt(k));
        run.integral.push_back(recording.Integral().YAt(k));
        run.differential.push_back(recording.Differential().YAt(k));
        const Recording::Reference* reference = recording.ReferenceAt(k);
        run.setPoint.push_back(reference ? Number(reference->setPoint) : 0);
    }
    return run;
}

}  // namespace pidterm
