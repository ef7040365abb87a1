/*
 * Holds the rules for the alarm figures: which condition is on, whether the figures can be used,
 * how they read in an alarm's title and how the command line's list sets them. ReadAlarmOption
 * cuts the list into words, ReadWord puts each one into a copy of the settings, and Problem judges
 * the finished copy before it replaces the caller's. The small parsers below only accept text they
 * can read to its end.
 */
#include "AlarmSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace pidterm {

namespace {

// False for NaN and infinity as well as for 0 and below.
bool Positive(double value) {
    return std::isfinite(value) && value > 0;
}

// %g drops trailing zeros and keeps six significant digits: 250.0 gives "250" and 0.5 gives "0.5".
std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Only whole minutes are given in minutes: 600 gives "10 min", 90 stays "90 s".
std::string Duration(double seconds) {
    if (seconds >= 60 && std::fmod(seconds, 60) == 0) return Figure(seconds / 60) + " min";
    return Figure(seconds) + " s";
}

// The whole text must be one finite number, so "250x", an empty text and "inf" all give nothing;
// from_chars does not depend on the locale.
std::optional<double> Number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Takes off a single trailing 's', so "60s" and "60" both give 60 while "60ss" fails in Number.
std::optional<double> Seconds(std::string_view text) {
    if (!text.empty() && text.back() == 's') text.remove_suffix(1);
    return Number(text);
}

// "A/Bs" into A and B; "A" alone leaves `second` as it was when `secondOptional`.
bool Pair(std::string_view text, double& first, double& second, bool secondOptional) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        const std::optional<double> value = Number(text);
        if (!value || !secondOptional) return false;
        first = *value;
        return true;
    }
    // Both halves are read before either is stored, so a bad second half leaves both figures as
    // they were. "3/60s" gives 3 and 60.
    const std::optional<double> a = Number(text.substr(0, slash));
    const std::optional<double> b = Seconds(text.substr(slash + 1));
    if (!a || !b) return false;
    first = *a;
    second = *b;
    return true;
}

// Sets what one word of the list names and returns false when it cannot be read. It may have
// changed `s` by then, so the caller must pass a copy it can throw away.
bool ReadWord(std::string_view key, std::string_view value, bool hasValue, AlarmSettings& s) {
    if (key == "recording" || key == "sound") {
        (key == "sound" ? s.sound : s.recordingStopped) = true;
        // These two are bare switches: "sound" is read, "sound=1" is refused.
        return !hasValue;
    }
    if (!hasValue) return false;
    std::optional<double> number;
    if (key == "above" || key == "below") {
        AlarmSettings::Limit& limit = key == "above" ? s.above : s.below;
        number = Number(value);
        limit = {true, number.value_or(0)};
        return number.has_value();
    }
    if (key == "away") {
        s.away.on = true;
        return Pair(value, s.margin, s.away.seconds, false);
    }
    if (key == "rate") {
        s.rate.on = true;
        // The window may be left out here: "rate=12" keeps the window already set, whereas "away"
        // needs both of its figures.
        return Pair(value, s.rate.perMinute, s.rate.window, true);
    }
    if (key == "reach" || key == "silence") {
        AlarmSettings::Timed& timed = key == "reach" ? s.notReaching : s.noSample;
        number = Seconds(value);
        timed = {true, number.value_or(0)};
        return number.has_value();
    }
    if (key == "safe") {
        number = Number(value);
        // The size is checked before the cast because converting a double that does not fit an int
        // is undefined. This is not the regulator's range: "safe=300" passes here and is then
        // refused by Problem with its own message.
        if (!number || *number != std::floor(*number) || std::fabs(*number) > 1e6) return false;
        s.safeSetPoint = {true, static_cast<int>(*number)};
        return true;
    }
    return false;
}

}  // namespace

bool AlarmSettings::On(AlarmKind kind) const {
    switch (kind) {
        case AlarmKind::Above:
            return above.on;
        case AlarmKind::Below:
            return below.on;
        case AlarmKind::Away:
            return away.on;
        // One switch and one rate serve both directions.
        case AlarmKind::Rising:
        case AlarmKind::Falling:
            return rate.on;
        case AlarmKind::NotReaching:
            return notReaching.on;
        case AlarmKind::NoSample:
            return noSample.on;
        case AlarmKind::RecordingStopped:
            return recordingStopped;
    }
    return false;
}

// Reports the first problem found. The figures of conditions switched off are checked too, so they
// must stay usable; only the safe set point is skipped while it is off.
std::string AlarmSettings::Problem() const {
    if (!std::isfinite(above.limit) || !std::isfinite(below.limit))
        return "a limit is not a number";
    if (!Positive(margin)) return "the margin must be above 0";
    if (!Positive(away.seconds) || !Positive(notReaching.seconds) || !Positive(noSample.seconds))
        return "a time must be above 0";
    if (!Positive(rate.perMinute) || !Positive(rate.window))
        return "the rate and its window must be above 0";
    if (safeSetPoint.on &&
        (safeSetPoint.setPoint < kSafeSetPointMin || safeSetPoint.setPoint > kSafeSetPointMax))
        return "the safe set point must be a whole number from 0 to 250";
    return {};
}

std::string AlarmTitle(AlarmKind kind, const AlarmSettings& s) {
    switch (kind) {
        case AlarmKind::Above:
            return "Temperature above " + Figure(s.above.limit) + " \u00B0C";
        case AlarmKind::Below:
            return "Temperature below " + Figure(s.below.limit) + " \u00B0C";
        case AlarmKind::Away:
            return "More than " + Figure(s.margin) + " \u00B0C from the set point for " +
                   Duration(s.away.seconds);
        case AlarmKind::Rising:
            return "Rising faster than " + Figure(s.rate.perMinute) + " \u00B0C/min";
        case AlarmKind::Falling:
            return "Falling faster than " + Figure(s.rate.perMinute) + " \u00B0C/min";
        case AlarmKind::NotReaching:
            return "Set point not reached within " + Figure(s.margin) + " \u00B0C after " +
                   Duration(s.notReaching.seconds);
        case AlarmKind::NoSample:
            return "No sample for " + Duration(s.noSample.seconds);
        case AlarmKind::RecordingStopped:
            return "Recording stopped";
    }
    return {};
}

std::string ReadAlarmOption(std::string_view text, AlarmSettings& settings) {
    // Starts from the caller's settings, so conditions already on stay on, and any failure below
    // leaves the caller's settings untouched.
    AlarmSettings read = settings;
    if (text.empty()) return "no alarm given";
    while (!text.empty()) {
        // Without a further comma find gives npos, and the minimum makes the rest of the text the
        // last word. For "above=250,sound" the first word ends at 9 and "sound" remains; the next
        // pass leaves nothing and ends the loop.
        const std::size_t comma = std::min(text.find(','), text.size());
        const std::string_view word = text.substr(0, comma);
        text.remove_prefix(std::min(comma + 1, text.size()));
        const std::size_t equals = word.find('=');
        const std::string_view key = word.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
        const std::string_view value = hasValue ? word.substr(equals + 1) : std::string_view();
        if (!ReadWord(key, value, hasValue, read))
            return "cannot read the alarm \"" + std::string(word) + "\"";
    }
    std::string problem = read.Problem();
    if (!problem.empty()) return problem;
    settings = read;
    return {};
}

}  // namespace pidterm
