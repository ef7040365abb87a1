#include "SelfTuneSession.h"
#include <algorithm>

namespace pidterm {

SelfTuneSettings DefaultSelfTuneSettings(double setPoint, double noiseBand) {
    SelfTuneSettings settings;
    settings.working = setPoint;
    settings.step = std::max(0.1 * setPoint, 2 * noiseBand);
    settings.highest = settings.working + 2 * settings.step;
    return settings;
}

std::string SettingsProblem(const SelfTuneSettings&, const ParamsRead&) { return {}; }
int AnnouncedSaves(const SelfTuneSettings& settings) { return settings.tryGains ? 4 : 2; }
std::string PlanText(const SelfTuneSettings&) { return {}; }

const char* SelfTunePhaseName(SelfTunePhase phase) {
    switch (phase) {
        case SelfTunePhase::AtRest: return "AT_REST";
        case SelfTunePhase::Step: return "STEP";
        case SelfTunePhase::Suggest: return "SUGGEST";
        case SelfTunePhase::Try: return "TRY";
        case SelfTunePhase::Refine: return "REFINE";
        case SelfTunePhase::End: return "END";
        case SelfTunePhase::Aborted: return "ABORTED";
    }
    return "";
}

FieldTexts FieldTextsOf(const ParamsRead& read) {
    FieldTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = read[i];
    return texts;
}

SelfTuneSession::SelfTuneSession(const SelfTuneSettings& settings, SelfTunePanel& panel,
                                 const TuningOptions& assistant)
    : m_settings(settings), m_panel(panel), m_options(assistant) {}

void SelfTuneSession::Begin(const ParamsRead&, double) {}
void SelfTuneSession::Sample(const SessionSample&) {}
void SelfTuneSession::Tick(double) {}
void SelfTuneSession::LinkLost(double) {}
bool SelfTuneSession::Accept(std::size_t, std::string*) { return false; }
void SelfTuneSession::Decline() {}
void SelfTuneSession::Stop(SelfTuneStop) {}
bool SelfTuneSession::Over() const {
    return Phase() == SelfTunePhase::End || Phase() == SelfTunePhase::Aborted;
}
const TuningAnalysis* SelfTuneSession::Analysis() const {
    return m_summary.analysis ? &*m_summary.analysis : nullptr;
}

}  // namespace pidterm
