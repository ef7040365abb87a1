#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "RunEvent.h"

namespace pidterm {

/// How the texts of a run stand in a recording's fields: the set point and range as reported,
/// and the event column.
///
/// Any text goes in percent-encoded: each byte outside the printable ASCII (controls, space,
/// bytes from 0x7F up) and each of `%` `,` `"` `;` `=` `+` `@` is written as `%` and two
/// upper-case hex digits, and so is a leading `-` unless the text is a plain negative number.
/// So a field never needs CSV quoting (no separator, quote or line break is left in it, nor the
/// `;` that some spreadsheets split on), a spreadsheet never takes one for a formula, the file
/// stays plain ASCII whatever the regulator sent, and the texts read back byte for byte.
///
/// The event column holds the event's name and then its details as `key=value` words separated
/// by single spaces, each value encoded as above:
///
///     START   STOP   CLEAR   LINK_LOST   END
///     CONNECTED port=/dev/ttyUSB0 read SET_T=60 PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100 RR=10
///     PWM_RES=1000 T_FracBits=4 SAVE sent SET_T=60 RR=10 PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100
///     PWM_RES=1000 read SET_T=60 ... REFUSED IG=5 answer=ERR!
///     RECONNECTED port=/dev/ttyUSB0 read SET_T=60 ... T_FracBits=4
///     ALARM alarm=ABOVE change=RAISED value=251.3
///     SESSION phase=STEP detail=SET_T%2070
///
/// The words `sent` and `read` head the lists of texts sent (in the order a save sends them) and
/// read (in the order the regulator answers, then T_FracBits).
class RecordingText {
public:
    /// Appends `text` encoded to `out`.
    static void AppendEncoded(std::string_view text, std::string& out);
    static std::string Encode(std::string_view text);

    /// The text a field holds; nothing when the field is not one an encoding gives: a `%`
    /// without two hex digits after it, or a byte that is always encoded (a control byte, a
    /// space, a byte from 0x7F up, `,` `"` `=`).
    static std::optional<std::string> Decode(std::string_view field);

    /// The event as its column holds it.
    static std::string FormatEvent(const RunEvent& event);

    /// The event a column holds; nothing when it is not exactly what FormatEvent writes for some
    /// event.
    static std::optional<RunEvent> ParseEvent(std::string_view field);

    /// The name an event's column starts with: CONNECTED, START, STOP, CLEAR, SAVE, REFUSED,
    /// LINK_LOST, END, RECONNECTED, SAVE_CUT, ALARM, SESSION.
    static std::string_view EventName(RunEventKind kind);
};

}  // namespace pidterm
