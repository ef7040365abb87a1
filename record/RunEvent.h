#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace pidterm {

/// What happened in a run beside its samples.
enum class RunEventKind : std::uint8_t {
    Connected,  ///< the link was made: the port and the ten values read
    Start,      ///< sampling started
    Stop,       ///< sampling stopped
    Clear,      ///< the graphs were emptied; the sample numbers start at 0 again
    Save,       ///< the nine values were sent, acknowledged and read back
    Refused,    ///< a value sent at a save was not acknowledged with OK!
    LinkLost,   ///< "The communication is lost!": the program ends after the message
    End,        ///< the program ended in order
    /// the link came back after LinkLost (when the operator chose to keep the run): the port it
    /// came back on and the ten values read then
    Reconnected,
    /// a save was cut off by a lost link when the operator chose to keep the run: the nine texts
    /// it was sending and how many of them, from the first, the regulator acknowledged
    SaveCut,
    /// an alarm was raised, cleared or acknowledged: its name, what happened and its value
    Alarm,
    /// the tuning session entered a phase: its name (AT_REST, STEP, ...) and a short detail
    Session,
};

/// The ten texts a parameter read delivers: the nine values in the order the regulator answers
/// them (set point, PG, IG, DG, PL, IL, DL, regulation range, PWM resolution), then T_FracBits.
using ParamsRead = std::array<std::string, 10>;
inline constexpr std::size_t kReadSetPoint = 0;
inline constexpr std::size_t kReadRange = 7;

/// The nine texts a save sends, in the order it sends them (SET_T, RR, PG, IG, DG, PL, IL, DL,
/// PWM_RES).
using ParamsSent = std::array<std::string, 9>;

/// One event with what it carries. The fields its kind does not use stay empty. Texts are byte
/// for byte what went over the link, whatever bytes they hold.
struct RunEvent {
    RunEventKind kind = RunEventKind::Start;
    std::string port;     ///< Connected, Reconnected: the port name as it was opened
    ParamsSent sent;      ///< Save, SaveCut
    ParamsRead read;      ///< Connected, Save, Reconnected: what the regulator reported
    std::string keyword;  ///< Refused: the command's keyword, e.g. "IG"
    std::string value;    ///< Refused: the text sent with it; Alarm: its value, as text
    std::string answer;   ///< Refused: the token that came back instead of OK!
    /// Save: seconds from the regulator's OK! to SET_T, the save's first command, to this report.
    /// The save counts from that moment: the regulator took the new set point then, and the
    /// eight other values and the re-read take a few seconds more.
    double sinceSetPointTaken = 0;
    /// SaveCut: how many of `sent`, from the first, reached the regulator (0 to 9: all nine when
    /// the re-read after them broke off).
    std::size_t acknowledged = 0;
    std::string alarm;   ///< Alarm: the condition's name, e.g. "ABOVE"
    std::string change;  ///< Alarm: RAISED, CLEARED or ACKNOWLEDGED
    std::string phase;   ///< Session: the phase entered, e.g. STEP
    std::string detail;  ///< Session: what it did or found there, as a short text

    /// Start, Stop, Clear, LinkLost or End, which carry nothing.
    static RunEvent Plain(RunEventKind kind) {
        RunEvent event;
        event.kind = kind;
        return event;
    }
    static RunEvent Connected(std::string port, ParamsRead read) {
        RunEvent event = Plain(RunEventKind::Connected);
        event.port = std::move(port);
        event.read = std::move(read);
        return event;
    }
    static RunEvent Reconnected(std::string port, ParamsRead read) {
        RunEvent event = Connected(std::move(port), std::move(read));
        event.kind = RunEventKind::Reconnected;
        return event;
    }
    static RunEvent Save(ParamsSent sent, ParamsRead read) {
        RunEvent event = Plain(RunEventKind::Save);
        event.sent = std::move(sent);
        event.read = std::move(read);
        return event;
    }
    static RunEvent SaveCut(ParamsSent sent, std::size_t acknowledged) {
        RunEvent event = Plain(RunEventKind::SaveCut);
        event.sent = std::move(sent);
        event.acknowledged = acknowledged;
        return event;
    }
    static RunEvent Refused(std::string keyword, std::string value, std::string answer) {
        RunEvent event = Plain(RunEventKind::Refused);
        event.keyword = std::move(keyword);
        event.value = std::move(value);
        event.answer = std::move(answer);
        return event;
    }

    static RunEvent Alarm(std::string alarm, std::string change, std::string value) {
        RunEvent event = Plain(RunEventKind::Alarm);
        event.alarm = std::move(alarm);
        event.change = std::move(change);
        event.value = std::move(value);
        return event;
    }

    static RunEvent Session(std::string phase, std::string detail) {
        RunEvent event = Plain(RunEventKind::Session);
        event.phase = std::move(phase);
        event.detail = std::move(detail);
        return event;
    }

    bool operator==(const RunEvent&) const = default;
};

/// A moment on the wall clock as a recording states it: milliseconds since 1970-01-01 00:00 UTC
/// and the local time's offset from UTC then (east positive).
struct RunTime {
    std::int64_t unixMillis = 0;
    std::int32_t utcOffsetMinutes = 0;

    bool operator==(const RunTime&) const = default;
};

/// An event at its place in a recorded run.
struct TimedRunEvent {
    /// How many samples of the run came before it: the position (X) of the next sample.
    std::size_t position = 0;
    /// Seconds since the recording began, on the samples' scale; negative for what happened
    /// before (the connection, a save before the first START).
    double seconds = 0;
    RunTime time;
    RunEvent event;

    bool operator==(const TimedRunEvent&) const = default;
};

}  // namespace pidterm
