#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "ParamStorage.h"
#include "RegulatorParams.h"

namespace pidterm {

/// The regulator's flash as a small text file: a header line, then one "KEYWORD value" line per
/// parameter, the gains with the decimals the regulator holds them with. Every save replaces the
/// file atomically (temporary file, fsync, rename), so a crash leaves either the old set or the new
/// one, never a mix.
class FlashFile final : public ParamStorage {
public:
    /// `gainDecimals`: those of the regulator (RegulatorLaw::gainDecimals), its values stored so.
    FlashFile(std::string path, std::ostream& diagnostics, int gainDecimals = 0);

    /// The stored set. A missing file gives the defaults (the gains 50, 2 and 20 as they are). An
    /// unreadable or damaged file is reported on the diagnostics stream and replaced by the
    /// defaults.
    RegulatorParams Load();

    /// Replaces the file with `params`; on failure reports why and leaves the old file.
    bool Save(const RegulatorParams& params) override;

    /// The file's text for `params`.
    static std::string Format(const RegulatorParams& params, int gainDecimals = 0);

    /// The set `text` holds, or nothing when it is not exactly a file that Format could write
    /// (every parameter once, each value valid for it).
    static std::optional<RegulatorParams> Parse(std::string_view text, int gainDecimals = 0);

private:
    std::string m_path;
    std::ostream& m_diagnostics;
    int m_gainDecimals;
};

}  // namespace pidterm
