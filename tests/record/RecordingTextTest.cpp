// The texts of a run in a recording's fields: any bytes the regulator or the operator produced
// go in without CSV quoting and come back byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "RecordingText.h"

namespace pidterm {
namespace {

using namespace std::string_literals;

// Holds the recording's text codec to exact strings in both directions. Encode and Decode handle a
// single text, FormatEvent and ParseEvent a whole event column made of such texts. The tables of
// pairs run each row forward and back, so one row fixes both what is written and how it is read.
// Separate tables list strings that must be refused, which the parsers show by returning no value.
TEST(RecordingText, EncodesWhatASpreadsheetOrTheCsvWouldMisread) {
    struct Row {
        std::string text;
        std::string field;
    };
    // Two literals are written with care. The row with a NUL needs the s suffix, because a plain C
    // string would end at its first byte. The degree sign is split from its C, because C is a hex
    // digit and would be taken into the \x escape.
    const Row rows[] = {
        {"60", "60"},
        {"", ""},
        {"-5", "-5"},  // a negative number stays one
        {"-", "%2D"},  // a sign alone could start a formula
        {"-A1", "%2DA1"},
        {"=1+2", "%3D1%2B2"},
        {"@SUM", "%40SUM"},
        {"1,5", "1%2C5"},
        {"a\"b;c", "a%22b%3Bc"},
        {"1 2", "1%202"},
        {"50%", "50%25"},
        {"\r\n\t", "%0D%0A%09"},
        {"\0x"s, "%00x"},
        {"\xB0"
         "C",
         "%B0C"},  // a Latin-1 degree sign: the file stays ASCII
        {"\x7F", "%7F"},
        {"a-b", "a-b"},  // only a leading sign is encoded
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(RecordingText::Encode(row.text), row.field);
        // Decode returns an optional, so a refused field compares unequal to the text and fails
        // here too.
        EXPECT_EQ(RecordingText::Decode(row.field), row.text);
    }
}

TEST(RecordingText, EveryByteReadsBack) {
    std::string all;
    // The counter is an int because a char could not reach 256, and the loop would not end.
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(RecordingText::Decode(RecordingText::Encode(all)), all);
}

TEST(RecordingText, RefusesFieldsNoEncodingGives) {
    // The first three are broken escapes: no digits, one digit, and a second digit that is not
    // hex. The others hold a byte that should have been escaped, such as the bare space that
    // Encode writes as %20.
    for (const char* field : {"%", "%4", "%4G", "a b", "a,b", "a\"b", "a=b", "\t", "\x80"}) {
        SCOPED_TRACE(field);
        EXPECT_FALSE(RecordingText::Decode(field).has_value());
    }
    // 0x4A is J. Encode writes upper-case digits, as in %2D, so Decode accepts slightly more than
    // Encode gives.
    EXPECT_EQ(RecordingText::Decode("%4a"), "J");  // lower-case hex reads too
}

// The ten values follow the order of the " read ..." text below: SET_T, PG, IG, DG, PL, IL, DL,
// RR, PWM_RES, T_FracBits. Only the set point can be changed, so a test can put an awkward text
// there.
ParamsRead Read(std::string setPoint = "60") {
    return {setPoint, "50", "2", "20", "1000", "600", "100", "10", "1000", "4"};
}

TEST(RecordingText, FormatsEachEventAsDocumented) {
    struct Row {
        RunEvent event;
        std::string field;
    };
    // The tail shared by the events that carry values read back. It starts with a space so that it
    // can follow the port or the sent values directly.
    const std::string read =
        " read SET_T=60 PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100 RR=10 PWM_RES=1000 T_FracBits=4";
    // The values sent go in another order than those read: RR comes second, so {"60", "10", "50",
    // ...} gives SET_T=60 RR=10 PG=50. The number given to SaveCut is how many of the nine were
    // acknowledged, counted from the front: 3 names SET_T RR PG, 0 leaves the bare word, and 9
    // names them all.
    const Row rows[] = {
        {RunEvent::Plain(RunEventKind::Start), "START"},
        {RunEvent::Plain(RunEventKind::Stop), "STOP"},
        {RunEvent::Plain(RunEventKind::Clear), "CLEAR"},
        {RunEvent::Plain(RunEventKind::LinkLost), "LINK_LOST"},
        {RunEvent::Plain(RunEventKind::End), "END"},
        {RunEvent::Connected("/dev/ttyUSB0", Read()), "CONNECTED port=/dev/ttyUSB0" + read},
        {RunEvent::Save({"60", "10", "50", "2", "20", "1000", "600", "100", "1000"}, Read()),
         "SAVE sent SET_T=60 RR=10 PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000" + read},
        {RunEvent::Refused("IG", "5", "ERR!"), "REFUSED IG=5 answer=ERR!"},
        {RunEvent::Reconnected("/dev/serial/by-id/usb-x", Read()),
         "RECONNECTED port=/dev/serial/by-id/usb-x" + read},
        {RunEvent::SaveCut({"70", "10", "77", "2", "20", "1000", "600", "100", "1000"}, 3),
         "SAVE_CUT sent SET_T=70 RR=10 PG=77 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000 "
         "acknowledged SET_T RR PG"},
        {RunEvent::SaveCut({"70", "10", "77", "2", "20", "1000", "600", "100", "1000"}, 0),
         "SAVE_CUT sent SET_T=70 RR=10 PG=77 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000 "
         "acknowledged"},
        {RunEvent::SaveCut({"70", "10", "77", "2", "20", "1000", "600", "100", "1000"}, 9),
         "SAVE_CUT sent SET_T=70 RR=10 PG=77 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000 "
         "acknowledged SET_T RR PG IG DG PL IL DL PWM_RES"},
        {RunEvent::Alarm("ABOVE", "RAISED", "251.3"),
         "ALARM alarm=ABOVE change=RAISED value=251.3"},
        // Not a plain negative number: its sign is encoded, as any text's would be.
        {RunEvent::Alarm("FALLING", "CLEARED", "-12.5"),
         "ALARM alarm=FALLING change=CLEARED value=%2D12.5"},
        {RunEvent::Session("STEP", "SET_T 70"), "SESSION phase=STEP detail=SET_T%2070"},
        {RunEvent::Session("END", ""), "SESSION phase=END detail="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(RecordingText::FormatEvent(row.event), row.field);
        EXPECT_EQ(RecordingText::ParseEvent(row.field), row.event);
    }
}

TEST(RecordingText, EventsWithAwkwardTextsReadBack) {
    // These texts contain what the column itself is built with: spaces between the parts, =
    // between name and value, % before an escape. Empty values are included because a name
    // followed by nothing must still read back as an empty text.
    const RunEvent events[] = {
        RunEvent::Connected("C:\\ports\\my port=1", Read("6,0 \"x\"")),
        RunEvent::Save({"", " ", "=", "%", "\n", "a b", "", "\xFF", "-"}, Read("")),
        RunEvent::Refused("PWM_RES", "", "\r\nOK!"),
        RunEvent::Refused("a=b c", "1 2", ""),
    };
    for (const RunEvent& event : events) {
        const std::string field = RecordingText::FormatEvent(event);
        SCOPED_TRACE(field);
        // None of these characters may reach the column, or it would need quoting in the CSV or be
        // split into two fields or lines.
        EXPECT_EQ(field.find_first_of(",\"\r\n;"), std::string::npos);
        EXPECT_EQ(RecordingText::ParseEvent(field), event);
    }
}

TEST(RecordingText, RefusesEventColumnsFormatEventNeverWrites) {
    // The parser is strict about the whole column: letter case, single spaces, names present and
    // in order, nothing left over. A bare = inside a value is refused, as in port=a=b. The
    // acknowledged names must be the first of those sent, so RR without SET_T before it fails, as
    // do a tenth name and a name with a value.
    const char* fields[] = {
        "",
        "start",
        "START ",
        "START x=1",
        "STOPPED",
        " START",
        "REFUSED IG=5",
        "REFUSED IG=5  answer=ERR!",
        "REFUSED =5 answer=ERR!",
        "REFUSED IG=5 answer=ERR! more=1",
        "ALARM alarm=ABOVE change=RAISED",
        "ALARM change=RAISED alarm=ABOVE value=1",
        "SESSION phase=STEP",
        "CONNECTED port=x read SET_T=60",
        "CONNECTED port=x SET_T=60 PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100 RR=10 PWM_RES=1000 "
        "T_FracBits=4",
        "CONNECTED port=x read PG=60 SET_T=50 IG=2 DG=20 PL=1000 IL=600 DL=100 RR=10 "
        "PWM_RES=1000 T_FracBits=4",
        "CONNECTED port=a=b read SET_T=60 PG=50 IG=2 DG=20 PL=1000 IL=600 DL=100 RR=10 "
        "PWM_RES=1000 T_FracBits=4",
        "SAVE_CUT sent SET_T=70 RR=10 PG=77 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000",
        "SAVE_CUT sent SET_T=70 RR=10 PG=77 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000 "
        "acknowledged RR",
        "SAVE_CUT sent SET_T=70 RR=10 PG=77 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000 "
        "acknowledged SET_T RR PG IG DG PL IL DL PWM_RES SET_T",
        "SAVE_CUT sent SET_T=70 RR=10 PG=77 IG=2 DG=20 PL=1000 IL=600 DL=100 PWM_RES=1000 "
        "acknowledged SET_T=70",
    };
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        EXPECT_FALSE(RecordingText::ParseEvent(field).has_value());
    }
}

}  // namespace
}  // namespace pidterm
