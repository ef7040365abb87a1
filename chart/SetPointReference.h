#pragma once

#include <optional>
#include <string_view>

namespace pidterm {

/// The set point and the regulation range the regulator reported, which the temperature graph
/// shows as a line at the set point and a band of the range either side of it.
struct SetPointReference {
    double setPoint = 0;
    double range = 0;

    double Lower() const { return setPoint - range; }
    double Upper() const { return setPoint + range; }

    /// The reference two reported texts describe. Each must be a plain decimal number as the
    /// regulator speaks it: an optional '-' and one or more digits, nothing else. Nothing when
    /// either is not, or when the range is negative (a band cannot run backwards).
    static std::optional<SetPointReference> Parse(std::string_view setPoint,
                                                  std::string_view range);

    bool operator==(const SetPointReference&) const = default;
};

}  // namespace pidterm
