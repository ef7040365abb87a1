/*
 * Turns the command line into SimOptions in one pass from left to right, or into the first error
 * found. An argument is looked up among the switches, then among the flags that take a value and
 * the scenario's own keys. Scenario settings are tried on a scratch scenario and then kept as text
 * in plantSettings, not applied here. Rules between options are checked after the pass, so the
 * order of the arguments does not affect them.
 */
#include "SimOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "Scenario.h"

namespace pidterm {

namespace {

// The whole text must be a number within the bounds, both included. '5s', '+5' and an empty text
// give nothing, and a number too large for int is reported by from_chars rather than wrapped.
std::optional<int> ParseCount(const std::string& text, int min, int max) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// strtod stops at the first character it cannot use, so `end` has to reach the end of the text or
// '2x' would pass as 2. It also reads 'nan', which would pass both range comparisons, hence the
// isfinite test.
std::optional<double> ParseSpeed(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) ||
        value < 0.01 || value > 1000.0) {
        return std::nullopt;
    }
    return value;
}

using ValueSetter = std::function<bool(SimOptions&, const std::string&)>;

/// Flags that take a value, and how each stores it; false when the value is wrong.
const std::map<std::string, ValueSetter>& ValueFlags() {
    constexpr int kMax = 1000000000;
    // Builds a setter for a bounded whole number. `field` may return an int& or a
    // std::optional<int>&, as the assignment works for both. For the optional faults, 0 is thus
    // different from a flag that was not given: '--silent-after 0' stores 0, while leaving it out
    // stores nothing. A refused value does not touch the field.
    auto count = [](int min, int max, auto field) {
        return [=](SimOptions& o, const std::string& v) {
            const auto n = ParseCount(v, min, max);
            if (n) {
                field(o) = *n;
            }
            return n.has_value();
        };
    };
    // The path setters store first and then test for an empty text, so '--link=' is refused. That
    // lets an empty path stand for an option not given, which the checks at the end of
    // ParseSimOptions rely on.
    static const std::map<std::string, ValueSetter> flags = {
        {"--link", [](SimOptions& o, const std::string& v) { return !(o.linkPath = v).empty(); }},
        {"--flash", [](SimOptions& o, const std::string& v) { return !(o.flashPath = v).empty(); }},
        {"--plant", [](SimOptions& o, const std::string& v) { return !(o.plantPath = v).empty(); }},
        {"--batch", [](SimOptions& o, const std::string& v) { return !(o.batchPath = v).empty(); }},
        {"--record",
         [](SimOptions& o, const std::string& v) { return !(o.recordPath = v).empty(); }},
        {"--goal",
         [](SimOptions& o, const std::string& v) {
             // Stored even when it is refused below; ParseSimOptions then returns no options at
             // all, so the wrong goal goes nowhere.
             o.goal = v;
             return v == "none" || v == "5" || v == "fast";
         }},
        {"--latency", count(0, 60000, [](SimOptions& o) -> int& { return o.latencyMs; })},
        {"--speed",
         [](SimOptions& o, const std::string& v) {
             const auto s = ParseSpeed(v);
             o.speed = s.value_or(o.speed);
             return s.has_value();
         }},
        {"--connect-on-attempt",
         count(1, kMax, [](SimOptions& o) -> int& { return o.faults.connectOnAttempt; })},
        {"--silent-after",
         count(0, kMax, [](SimOptions& o) -> std::optional<int>& { return o.faults.silentAfter; })},
        {"--hangup-after",
         count(0, kMax, [](SimOptions& o) -> std::optional<int>& { return o.faults.hangupAfter; })},
        {"--bad-ack",
         count(1, kMax, [](SimOptions& o) -> std::optional<int>& { return o.faults.badAck; })},
        {"--long-token-at",
         count(1, kMax, [](SimOptions& o) -> std::optional<int>& { return o.faults.longTokenAt; })},
    };
    return flags;
}

// Flags that stand alone. '--help' only sets its field here, so the arguments after it are still
// parsed and a wrong one still gives an error.
const std::map<std::string, std::function<void(SimOptions&)>>& SwitchFlags() {
    static const std::map<std::string, std::function<void(SimOptions&)>> flags = {
        {"--help", [](SimOptions& o) { o.help = true; }},
        {"-h", [](SimOptions& o) { o.help = true; }},
        {"--session", [](SimOptions& o) { o.session = true; }},
        {"--never-connect", [](SimOptions& o) { o.faults.neverConnect = true; }},
        {"--lf-after-params", [](SimOptions& o) { o.faults.lfAfterParams = true; }},
        {"--connect-extra-byte", [](SimOptions& o) { o.faults.connectExtraByte = true; }},
    };
    return flags;
}

}  // namespace

SimOptionsResult ParseSimOptions(const std::vector<std::string>& args) {
    SimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> value;
        // Splits '--flag=value' at the first '=', so '--save=600 SET_T=80' keeps the second one in
        // its value. '-h' and other single-dash arguments are left whole.
        if (const std::size_t eq = flag.find('='); flag.starts_with("--") && eq != flag.npos) {
            value = flag.substr(eq + 1);
            flag.resize(eq);
        }
        // A switch written with a value does not match here and falls through: '--help=1' ends as
        // an unknown option.
        if (const auto s = SwitchFlags().find(flag); s != SwitchFlags().end() && !value) {
            s->second(options);
            continue;
        }
        const auto v = ValueFlags().find(flag);
        // A name that was both a value flag and a scenario key would be taken as the scenario key,
        // because that branch is tried first below. A new flag therefore needs a name that is not
        // a key.
        const bool setting = flag.starts_with("--") && IsScenarioKey(flag.substr(2));
        if (v == ValueFlags().end() && !setting) {
            return {std::nullopt, "unknown option '" + args[i] + "'"};
        }
        // A value is missing only when nothing follows. The next argument is taken whatever it
        // looks like, which lets a negative number through, as in '--ambient -5'; it also means
        // that '--gain --help' reads '--help' as the gain and refuses it.
        if (!value && i + 1 == args.size()) {
            return {std::nullopt, "option '" + flag + "' needs a value"};
        }
        // The increment skips the value, so the loop does not read it again as an option.
        const std::string text = value ? *value : args[++i];
        if (setting) {
            // Checked here on its own, so that a wrong value is told before anything starts.
            Scenario scratch;
            if (const std::string error = ApplyScenarioSetting(scratch, flag.substr(2), text);
                !error.empty()) {
                return {std::nullopt,
                        "bad value '" + text + "' for option '" + flag + "': " + error};
            }
            // A list rather than a map, so repeated settings such as two '--door' options are both
            // kept, in the order given. The key keeps its dashes, which ApplyScenarioSetting
            // accepts.
            options.plantSettings.emplace_back(flag.substr(2), text);
        } else if (!v->second(options, text)) {
            return {std::nullopt, "bad value '" + text + "' for option '" + flag + "'"};
        }
    }
    // Both options name a scenario file, and a run takes one. Single settings such as '--gain 120'
    // may still go with either.
    if (!options.batchPath.empty() && !options.plantPath.empty()) {
        return {std::nullopt, "--batch already names the scenario; leave out --plant"};
    }
    if (options.batchPath.empty() && options.session) {
        return {std::nullopt, "--session needs --batch"};
    }
    if (options.batchPath.empty() && !options.recordPath.empty()) {
        return {std::nullopt, "--record needs --batch"};
    }
    return {options, {}};
}

// Written by hand, not built from the tables above: a new flag or a changed limit, such as 60000
// for --latency or 0.01 to 1000 for --speed, has to be entered here too. The raw string ends at
// the first closing parenthesis directly followed by a double quote, so the text must not contain
// that pair.
std::string SimUsage() {
    return R"(Usage: regulator-sim [OPTION]...
A simulated PID temperature regulator on a pseudo-terminal. The first line on standard output
is the path of the terminal device to connect to (115200 8N1, raw). SIGINT or SIGTERM end it.

  --link PATH               also make PATH a symbolic link to that device (removed on exit;
                            a stale symbolic link there is replaced, any other file is not)
  --flash PATH              keep the parameters in the file PATH: read at start (missing: the
                            defaults; damaged: reported and replaced by the defaults) and
                            rewritten atomically after every accepted value
  --latency MS              send every answer MS real milliseconds late (0 to 60000)
  --speed X                 run simulated time X times faster than real time (0.01 to 1000)
  --help, -h                show this text and exit

The oven and the regulator's law (see sim/scenarios/ for examples):
  --plant FILE              read the oven, the law and the regulator's values from the scenario
                            file FILE (key = value lines); --flash values win over its values
  --KEY VALUE               any scenario setting, after the file: e.g. --gain 120
                            --time-constant 60 --dead-time 12 --sensor-lag 20 --heat-only no
                            --gain-change -0.3 --noise 0.1 --spike-rate 0.01 --spike-size 5
                            --ambient-step "600 15" --door "900 0.5 60" --law pid
                            --scale-p 0.5 --loop-period 0.05 --seed 7 --SET_T 80
                            --gain-decimals 1 --IG 0.4 (gains held with a decimal)

Batch mode, without a port:
  --batch SCENARIO          run the scenario file SCENARIO as fast as possible, as if the
                            terminal sampled and recorded it, then exit
  --record FILE             write that recording to FILE (default: standard output)
  --session                 with --batch: run the tuning session (wait at rest, step, suggest,
                            try, check) on the scenario's oven instead of its saves; the
                            session's summary goes to standard error
  --goal none|5|fast        the session's goal: no overshoot, at most 5 % (the default), or the
                            fastest within 10 %

Faults, for trying a terminal against a misbehaving regulator:
  --connect-on-attempt K    answer CONNECT only from the K-th CONNECT on
  --never-connect           never answer CONNECT
  --silent-after N          after N answered samples (GET) answer nothing at all
  --hangup-after N          after N answered samples, hang up at the next GET: the pty is
                            closed as an unplugged adapter would be, and the program exits
  --bad-ack K               refuse the K-th value command ("ERR! "), storing nothing
  --long-token-at N         answer the N-th sample with an 11-character temperature token
  --lf-after-params         follow the GET_ALL_PARAMS answer with a line feed
  --connect-extra-byte      answer CONNECT with "OK!" and a fourth byte (a space)

Commands (each ended by a carriage return; answers are tokens followed by one space):
  CONNECT                   OK!   (three bytes, no space)
  GET_ALL_PARAMS            SET_T PG IG DG PL IL DL RR PWM_RES T_FracBits
  GET                       T_Int T_Frac P I D   (temperature = T_Int + T_Frac/16)
  SET_T|RR|PG|IG|DG|PL|IL|DL|PWM_RES <value> <space>
                            OK! when stored, ERR! when the value is refused
  anything else             ERR?     (a lone carriage return gets no answer)
)";
}

}  // namespace pidterm
