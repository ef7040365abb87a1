/*
 * Turns `key = value` text into a Scenario. A table maps each key to a setter that parses the
 * value, writes a field or adds an entry, and answers with an empty string or the reason for
 * refusing. File lines and single settings both reach that table through ApplyScenarioSetting.
 * ParseScenario applies lines from top to bottom over its base and stops at the first error; a
 * rule that spans several keys is checked after the last line. Order counts for gains, which are
 * read with the number of decimals in force at that point.
 */
#include "Scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace pidterm {

namespace {

using Setter = std::function<std::string(Scenario&, std::string_view)>;

// The result is a view into the caller's text, which must outlive it. Stripping '\r' lets files
// with CRLF line ends parse, since LoadScenario reads them in binary.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The words of `text`, split at blanks.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    for (;;) {
        text = Trim(text);
        if (text.empty()) return words;
        const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
}

// Takes the text as a whole or not at all, so '12s' and an empty text give nothing; both bounds
// are allowed values. from_chars also reads 'nan', and a NaN would pass both range comparisons,
// hence the isfinite test.
std::optional<double> Number(std::string_view text, double min, double max) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || !std::isfinite(value) || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

std::string Range(double min, double max) {
    std::ostringstream out;
    out << "a number from " << min << " to " << max;
    return out.str();
}

// Everything is captured by value because the setter lives on in the static table after this call;
// `field` picks the target out of whichever scenario is passed later. A refused value leaves the
// field as it was.
Setter Real(double min, double max, std::function<double&(Scenario&)> field) {
    return [=](Scenario& s, std::string_view v) -> std::string {
        const auto n = Number(v, min, max);
        if (!n) return "needs " + Range(min, max);
        field(s) = *n;
        return {};
    };
}

Setter Plant(double min, double max, double ThermalPlantConfig::*member) {
    return Real(min, max, [member](Scenario& s) -> double& { return s.plant.*member; });
}

Setter LawValue(double min, double max, double RegulatorLaw::*member) {
    return Real(min, max, [member](Scenario& s) -> double& { return s.law.*member; });
}

Setter Run(double min, double max, double Scenario::*member) {
    return Real(min, max, [member](Scenario& s) -> double& { return s.*member; });
}

Setter Flag(bool ThermalPlantConfig::*member) {
    return [=](Scenario& s, std::string_view v) -> std::string {
        if (v == "yes" || v == "true" || v == "1") {
            s.plant.*member = true;
        } else if (v == "no" || v == "false" || v == "0") {
            s.plant.*member = false;
        } else {
            return "needs yes or no";
        }
        return {};
    };
}

// Keeps the list in ascending time. upper_bound puts a new entry behind those with the same time,
// which Door depends on when it opens and closes at the same second.
void AddDisturbance(Scenario& s, Disturbance d) {
    auto& list = s.plant.disturbances;
    list.insert(
        std::upper_bound(list.begin(), list.end(), d,
                         [](const Disturbance& a, const Disturbance& b) { return a.at < b.at; }),
        d);
}

std::string AmbientStep(Scenario& s, std::string_view v) {
    const auto words = Words(v);
    const auto at = words.size() == 2 ? Number(words[0], 0, 1e7) : std::nullopt;
    const auto to = words.size() == 2 ? Number(words[1], -100, 300) : std::nullopt;
    if (!at || !to) return "needs a time in seconds and the new ambient temperature";
    AddDisturbance(s, {*at, Disturbance::Kind::Ambient, *to});
    return {};
}

std::string Door(Scenario& s, std::string_view v) {
    const auto words = Words(v);
    const auto at = words.size() >= 2 ? Number(words[0], 0, 1e7) : std::nullopt;
    const auto loss = words.size() >= 2 ? Number(words[1], 0, 100) : std::nullopt;
    // Minus one stands for a door that is not closed again. Typed input cannot produce it, since
    // Number refuses anything below 0 here.
    const auto open = words.size() == 3 ? Number(words[2], 0, 1e7) : std::optional<double>(-1);
    if (words.size() > 3 || !at || !loss || !open) {
        return "needs a time in seconds, the extra heat loss (0.5: half as much again) and "
               "optionally how many seconds the door stays open";
    }
    AddDisturbance(s, {*at, Disturbance::Kind::Door, *loss});
    // '900 0.5 60' gives a loss of 0.5 at 900 s and a loss of 0 at 960 s; without a third word the
    // first entry stands alone.
    if (*open >= 0) AddDisturbance(s, {*at + *open, Disturbance::Kind::Door, 0.0});
    return {};
}

std::string Save(Scenario& s, std::string_view v) {
    const auto words = Words(v);
    const auto at = words.size() >= 2 ? Number(words[0], 0, 1e7) : std::nullopt;
    if (!at) return "needs a time in seconds and one or more KEY=VALUE (SET_T=80 PG=40)";
    ScheduledSave save{*at, {}};
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        const ParamDef* def =
            eq == std::string_view::npos ? nullptr : FindParamDef(words[i].substr(0, eq));
        // A gain is read with the decimals set so far; a later gain_decimals line rescales it.
        const auto value =
            def ? ParseParamValue(*def, words[i].substr(eq + 1), s.law.gainDecimals) : std::nullopt;
        // Leaving here drops the half-built save, so one bad word keeps the whole line out of the
        // scenario.
        if (!value) return "has '" + std::string(words[i]) + "', not a value the regulator takes";
        save.changes.push_back({std::string(def->keyword), *value});
    }
    auto& list = s.saves;
    list.insert(std::upper_bound(list.begin(), list.end(), save,
                                 [](const auto& a, const auto& b) { return a.at < b.at; }),
                save);
    return {};
}

std::string Law(Scenario& s, std::string_view v) {
    if (v == "range") {
        s.law.kind = RegulatorLaw::Kind::Range;
    } else if (v == "pid") {
        s.law.kind = RegulatorLaw::Kind::PidEverywhere;
    } else {
        return "needs range or pid";
    }
    return {};
}

std::string Seed(Scenario& s, std::string_view v) {
    unsigned value = 0;
    // from_chars takes no minus sign for an unsigned type and reports a number too large for it,
    // so neither can wrap round to another seed.
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (v.empty() || ec != std::errc{} || ptr != v.data() + v.size()) {
        return "needs a whole number from 0 to 4294967295";
    }
    s.plant.seed = value;
    return {};
}

std::string Param(const ParamDef& def, Scenario& s, std::string_view v) {
    const auto value = ParseParamValue(def, v, s.law.gainDecimals);
    if (!value) {
        const int decimals = def.gain ? s.law.gainDecimals : 0;
        return (decimals == 0 ? "needs a whole number from " : "needs a number from ") +
               std::to_string(def.min) + " to " + std::to_string(def.max) +
               (decimals == 0   ? ""
                : decimals == 1 ? " with at most one decimal"
                                : " with at most " + std::to_string(decimals) + " decimals");
    }
    s.params.*def.member = *value;
    return {};
}

// The gains held with another number of decimals: those given so far, and those of the saves,
// keep their values (to the nearest where fewer decimals are held).
std::string GainDecimals(Scenario& s, std::string_view v) {
    const auto n = Number(v, 0, kMostGainDecimals);
    if (!n || *n != std::floor(*n))
        return "needs a whole number from 0 to " + std::to_string(kMostGainDecimals);
    const int to = static_cast<int>(*n);
    const int from = s.law.gainDecimals;
    s.params = WithGainDecimals(s.params, from, to);
    for (ScheduledSave& save : s.saves)
        for (ScheduledSave::Change& change : save.changes)
            if (FindParamDef(change.keyword)->gain)
                change.value = RescaledGain(change.value, from, to);
    s.law.gainDecimals = to;
    return {};
}

const std::map<std::string, Setter, std::less<>>& Setters() {
    static const std::map<std::string, Setter, std::less<>> setters = [] {
        std::map<std::string, Setter, std::less<>> m = {
            {"name",
             [](Scenario& s, std::string_view v) {
                 s.name = v;
                 return std::string();
             }},
            {"ambient", Plant(-100, 300, &ThermalPlantConfig::ambient)},
            {"gain", Plant(1e-6, 1e4, &ThermalPlantConfig::gain)},
            {"time_constant", Plant(1e-3, 1e6, &ThermalPlantConfig::timeConstant)},
            {"sensor_lag", Plant(0, 1e6, &ThermalPlantConfig::sensorLag)},
            {"dead_time", Plant(0, 1e5, &ThermalPlantConfig::deadTime)},
            {"heat_only", Flag(&ThermalPlantConfig::heatOnly)},
            {"gain_change", Plant(-0.99, 10, &ThermalPlantConfig::gainChange)},
            {"lag_change", Plant(-0.99, 10, &ThermalPlantConfig::lagChange)},
            {"change_from", Plant(-100, 1000, &ThermalPlantConfig::changeFrom)},
            {"change_to", Plant(-100, 1000, &ThermalPlantConfig::changeTo)},
            {"noise", Plant(0, 100, &ThermalPlantConfig::noiseSigma)},
            {"spike_rate", Plant(0, 100, &ThermalPlantConfig::spikeRate)},
            {"spike_size", Plant(0, 1000, &ThermalPlantConfig::spikeSize)},
            {"start_duty", Plant(-1, 1, &ThermalPlantConfig::startDuty)},
            {"seed", Seed},
            {"ambient_step", AmbientStep},
            {"door", Door},
            {"law", Law},
            {"scale_p", LawValue(0, 1e6, &RegulatorLaw::scaleP)},
            {"scale_i", LawValue(0, 1e6, &RegulatorLaw::scaleI)},
            {"scale_d", LawValue(0, 1e6, &RegulatorLaw::scaleD)},
            {"loop_period", LawValue(0.001, 10, &RegulatorLaw::period)},
            {"gain_decimals", GainDecimals},
            {"duration", Run(1, 1e7, &Scenario::duration)},
            {"save", Save},
            {"jitter", Run(0, 100, &Scenario::jitterMs)},
        };
        // The regulator's own values get their keys from kParamDefs, so a new definition there
        // becomes a setting without a line here. The setters keep references to those definitions,
        // which must live as long as the table. emplace leaves an existing key alone, so a keyword
        // equal to a name above would have no effect.
        for (const ParamDef& def : kParamDefs) {
            m.emplace(std::string(def.keyword),
                      [&def](Scenario& s, std::string_view v) { return Param(def, s, v); });
        }
        return m;
    }();
    return setters;
}

// Lets the command line spelling reach the same entry: 'time-constant' becomes 'time_constant'.
// Both lookups below go through it, so a key that IsScenarioKey accepts is one
// ApplyScenarioSetting finds.
std::string KeyOf(std::string_view key) {
    std::string text(key);
    std::replace(text.begin(), text.end(), '-', '_');
    return text;
}

}  // namespace

bool IsScenarioKey(std::string_view key) {
    return Setters().count(KeyOf(key)) != 0;
}

// The setters validate before they write, so on an error the scenario is unchanged. The message
// begins with the key as the caller spelled it.
std::string ApplyScenarioSetting(Scenario& scenario, std::string_view key, std::string_view value) {
    const auto setter = Setters().find(KeyOf(key));
    if (setter == Setters().end()) return "unknown setting '" + std::string(key) + "'";
    const std::string error = setter->second(scenario, Trim(value));
    return error.empty() ? error : std::string(key) + " " + error;
}

std::string CheckScenario(const Scenario& scenario) {
    const ThermalPlantConfig& p = scenario.plant;
    // The span's ends may lie in any order while no gain or lag change is set. Equal ends are
    // refused too: gain_change = -0.3 with both ends at 100 fails.
    if ((p.gainChange != 0.0 || p.lagChange != 0.0) && !(p.changeTo > p.changeFrom)) {
        return "change_to must lie above change_from";
    }
    return {};
}

ScenarioParse ParseScenario(std::string_view text, Scenario base) {
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Steps over the line feed as well. A last line without one has `end` equal to the size,
        // and min keeps remove_prefix within the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The comment is cut before the key is looked for, so no value can contain '#', not even a
        // name.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        // Splits at the first '=' and leaves later ones in the value: 'save = 600 SET_T=80' gives
        // the key 'save' and the value '600 SET_T=80'.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            return {std::nullopt, "line " + std::to_string(number) + ": not 'key = value'"};
        }
        const std::string error =
            ApplyScenarioSetting(base, Trim(line.substr(0, eq)), line.substr(eq + 1));
        if (!error.empty()) return {std::nullopt, "line " + std::to_string(number) + ": " + error};
    }
    if (std::string error = CheckScenario(base); !error.empty()) return {std::nullopt, error};
    return {std::move(base), {}};
}

ScenarioParse LoadScenario(const std::string& path, Scenario base) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // An empty file is not an error: inserting nothing sets failbit on `text`, not on `in`, and
    // the empty text is then parsed like any other.
    if (in.is_open()) text << in.rdbuf();
    if (!in.is_open() || in.bad()) return {std::nullopt, "cannot read " + path};
    ScenarioParse parsed = ParseScenario(text.str(), std::move(base));
    if (!parsed.scenario) parsed.error = path + ": " + parsed.error;
    return parsed;
}

}  // namespace pidterm
