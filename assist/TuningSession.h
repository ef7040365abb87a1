#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "RunSamples.h"
#include "TuningAssistant.h"

namespace pidterm {

/// The three gain fields' texts a suggestion puts into the control panel.
struct GainTexts {
    std::string propGain;
    std::string intlGain;
    std::string deriGain;

    bool operator==(const GainTexts&) const = default;
};

/// A point of a curve drawn against the seconds from the set point change.
struct CurvePoint {
    double seconds = 0;
    double value = 0;
};

/// The step of `steps` the operator pointed at, near sample `sample`: the one whose answer holds
/// it (the last change at or before it), the first when it lies before every change, the latest
/// without a sample; nothing without steps.
std::optional<std::size_t> StepNear(const std::vector<StepSpan>& steps,
                                    std::optional<double> sample);

/// What the tuning assistant's window shows and does, without the window: the analysis of one
/// set point change, the suggestion chosen, SIMC's closed-loop time, and whether the chosen gains
/// may go into the control panel's fields (a live run only; a reopened one is not the regulator
/// the panel talks to).
class TuningSession {
public:
    /// The columns of a row of the suggestions' table.
    static constexpr std::size_t kColumns = 7;
    using Row = std::array<std::string, kColumns>;
    static const Row kHeadings;

    /// The slider's positions: 0 is tight (tc = L / 4), kSliderEnd smooth (tc = 4 L), tc = L in
    /// the middle, evenly on a log scale between.
    static constexpr int kSliderEnd = 100;
    static double ClosedLoopFactorAt(int position);

    /// Analyses the change of `run` that StepNear picks for `nearSample`. `live`: the run is the
    /// one the control panel is connected to.
    TuningSession(const RunSamples& run, std::optional<double> nearSample, bool live,
                  const TuningOptions& options = {});
    /// What the window shows while the analysis is being made elsewhere: no step yet, no rows,
    /// nothing to copy or put anywhere.
    static TuningSession BeingAnalysed(bool live);

    /// Whether this is BeingAnalysed's placeholder.
    bool Analysing() const { return m_analysing; }

    const TuningAnalysis& Analysis() const { return m_analysis; }
    /// Whether there was a change to analyse at all.
    bool HasStep() const { return m_hasStep; }
    bool Live() const { return m_live; }

    /// The whole analysis as text: what Copy and Export give.
    std::string Text() const { return AnalysisText(m_analysis); }
    /// "Step 60.00 -> 80.00" and when: the window's heading.
    std::string Heading() const;

    /// The temperature as sampled around the change, against the seconds from when the new set
    /// point was sent (the predictions' zero): the last sample before the change (before zero)
    /// and every sample of the answer. A pause at the change shows as a straight line across it.
    const std::vector<CurvePoint>& MeasuredCurve() const { return m_measuredCurve; }

    /// SIMC's closed-loop time: suggests SIMC again, the other rows kept.
    void SetSliderPosition(int position);
    int SliderPosition() const { return m_sliderPosition; }
    /// Whether the slider can change anything: gains are given.
    bool CanTune() const { return m_analysis.refusal.empty() && m_hasStep; }
    /// "tc = 0.50 L = 3.0 s".
    std::string ClosedLoopText() const;

    /// A row per suggestion, then the measured step with the gains in force.
    std::vector<Row> Rows() const;
    std::size_t SuggestionCount() const { return m_analysis.suggestions.size(); }

    /// Chooses the suggestion in `row`; the measured row, or one past it, chooses none.
    void ChooseRow(std::size_t row);
    /// The chosen suggestion's row; nothing when none is chosen. It stays with its rule while
    /// the slider moves.
    std::optional<std::size_t> ChosenRow() const;
    /// The chosen suggestion's texts; nothing when none is chosen, or one is not a value the
    /// fields take (TuningOptions::gainRange).
    std::optional<GainTexts> ChosenGains() const;
    /// "Put in the fields" is offered: a live run, a suggestion chosen.
    bool CanPutInFields() const { return m_live && ChosenRow().has_value(); }

private:
    TuningSession() = default;

    bool m_analysing = false;
    TuningOptions m_options;
    TuningAnalysis m_analysis;
    bool m_hasStep = false;
    bool m_live = false;
    int m_sliderPosition = kSliderEnd / 2;
    std::string m_chosenRule;
    std::vector<CurvePoint> m_measuredCurve;
};

}  // namespace pidterm
