/*
 * Turns run events into the text of a recording's event column and back, percent-encoding the
 * values. FormatEvent writes the event's name and then its words in a fixed order; ParseEvent
 * finds the name in the same table and has Words consume the rest in that same order, so the two
 * switches must change together. Both take their keys from the two key tables, matched by index to
 * the event's arrays. Nothing is kept between calls.
 */
#include "RecordingText.h"

#include <algorithm>
#include <array>

namespace pidterm {

namespace {

// The order is part of the format: index i names event.read[i], and Values expects the keys one
// after another. Moving an entry would mislabel values and make recordings already written
// unreadable.
constexpr std::array<std::string_view, 10> kReadKeys = {
    "SET_T", "PG", "IG", "DG", "PL", "IL", "DL", "RR", "PWM_RES", "T_FracBits",
};
// Paired with event.sent in the same way, but in another order (RR is second here and eighth
// above), so neither table can stand in for the other.
constexpr std::array<std::string_view, 9> kSentKeys = {
    "SET_T", "RR", "PG", "IG", "DG", "PL", "IL", "DL", "PWM_RES",
};

struct KindName {
    RunEventKind kind;
    std::string_view name;
};
// Serves both directions: EventName searches by kind, ParseEvent by name. A kind without an entry
// would be written as "?", which ParseEvent refuses.
constexpr std::array<KindName, 12> kNames = {{
    {RunEventKind::Connected, "CONNECTED"},
    {RunEventKind::Start, "START"},
    {RunEventKind::Stop, "STOP"},
    {RunEventKind::Clear, "CLEAR"},
    {RunEventKind::Save, "SAVE"},
    {RunEventKind::Refused, "REFUSED"},
    {RunEventKind::LinkLost, "LINK_LOST"},
    {RunEventKind::End, "END"},
    {RunEventKind::Reconnected, "RECONNECTED"},
    {RunEventKind::SaveCut, "SAVE_CUT"},
    {RunEventKind::Alarm, "ALARM"},
    {RunEventKind::Session, "SESSION"},
}};

bool AlwaysEncoded(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || c == '%' || c == ',' || c == '"' || c == ';' || c == '=' ||
           c == '+' || c == '@';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "-" and digits: a spreadsheet reads it as the number it is, so the sign stays as it is.
bool PlainNegativeNumber(std::string_view text) {
    // A lone "-" fails on its length and "-2.5" on its point, so they are written "%2D" and
    // "%2D2.5"; "-12" passes and keeps its sign.
    if (text.size() < 2 || text[0] != '-') return false;
    for (char c : text.substr(1))
        if (!IsDigit(c)) return false;
    return true;
}

// Gives -1 for a character that is no hex digit; Decode tests for that before it combines the two
// halves.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The key goes in as it is, so it must be one that needs no encoding. An empty value gives
// "port=", which Words::Value reads back as an empty text.
void AppendWord(std::string& out, std::string_view key, std::string_view value) {
    out += ' ';
    out += key;
    out += '=';
    RecordingText::AppendEncoded(value, out);
}

// The words of an event column after its name, consumed in order.
class Words {
public:
    // `rest` is empty or starts with the space before its first word, as ParseEvent cuts it. Only
    // a view is held, so the field must outlive this object.
    explicit Words(std::string_view rest) : m_rest(rest) {}

    // Also true after a malformed word, because Next then drops the rest: the results of the
    // earlier calls have to be checked as well.
    bool AtEnd() const { return m_rest.empty(); }

    // The next word, which must be `marker`.
    bool Marker(std::string_view marker) { return Next() == marker; }

    // The next word as key=value, with the key `key` (empty: any key, given back in `keyOut`).
    bool Value(std::string_view key, std::string& value, std::string* keyOut = nullptr) {
        const std::string_view word = Next();
        // The first `=` separates key and value. Encoded texts contain none, so a second one lands
        // in the value and makes Decode fail.
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) return false;
        if (keyOut == nullptr && word.substr(0, equals) != key) return false;
        if (keyOut != nullptr) {
            // With `keyOut` the key is data too, so it is decoded like a value, and a word such as
            // "=5" is refused for its empty key.
            std::optional<std::string> decodedKey = RecordingText::Decode(word.substr(0, equals));
            if (!decodedKey || decodedKey->empty()) return false;
            *keyOut = std::move(*decodedKey);
        }
        std::optional<std::string> decoded = RecordingText::Decode(word.substr(equals + 1));
        if (!decoded) return false;
        value = std::move(*decoded);
        return true;
    }

    template <std::size_t N>
    bool Values(const std::array<std::string_view, N>& keys, std::array<std::string, N>& values) {
        for (std::size_t i = 0; i < N; ++i)
            if (!Value(keys[i], values[i])) return false;
        return true;
    }

private:
    // Words are separated by exactly one space, and there is no space at either end.
    std::string_view Next() {
        if (m_rest.empty() || m_rest[0] != ' ') {
            m_rest = {};
            return "\x01";  // never a word: fails every match
        }
        m_rest.remove_prefix(1);
        // For the last word find gives npos, which min cuts to the size. From " read SET_T=60" the
        // first call returns "read" and leaves " SET_T=60", whose leading space the next call
        // checks.
        const std::size_t end = std::min(m_rest.find(' '), m_rest.size());
        const std::string_view word = m_rest.substr(0, end);
        m_rest.remove_prefix(end);
        // Two spaces in a row, or one at the end, leave an empty word here, which must fail like a
        // missing one.
        return word.empty() ? std::string_view("\x01") : word;
    }

    std::string_view m_rest;
};

}  // namespace

void RecordingText::AppendEncoded(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool keepSign = PlainNegativeNumber(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned before the shift: as a negative char, 0xC3 would make c >> 4 index before kHex.
        // This way it gives 12 and 3, written "%C3".
        const auto c = static_cast<unsigned char>(text[i]);
        if (AlwaysEncoded(c) || (i == 0 && c == '-' && !keepSign)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
}

std::string RecordingText::Encode(std::string_view text) {
    std::string out;
    AppendEncoded(text, out);
    return out;
}

std::optional<std::string> RecordingText::Decode(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c == '%') {
            // Both digits must lie inside the field: "%2" is refused since 0 + 2 >= 2, while "%20"
            // has size 3 and gives 2 * 16 + 0 = 32, a space.
            if (i + 2 >= field.size()) return std::nullopt;
            const int high = HexValue(field[i + 1]);
            const int low = HexValue(field[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            text += static_cast<char>(high * 16 + low);
            // Passes the two digits; the loop's own increment passes the `%`.
            i += 2;
            continue;
        }
        if (c <= 0x20 || c >= 0x7F || c == ',' || c == '"' || c == '=') return std::nullopt;
        text += static_cast<char>(c);
    }
    return text;
}

std::string_view RecordingText::EventName(RunEventKind kind) {
    for (const KindName& entry : kNames)
        if (entry.kind == kind) return entry.name;
    return "?";
}

std::string RecordingText::FormatEvent(const RunEvent& event) {
    std::string out(EventName(event.kind));
    switch (event.kind) {
        case RunEventKind::Connected:
        case RunEventKind::Reconnected:
            AppendWord(out, "port", event.port);
            out += " read";
            for (std::size_t i = 0; i < kReadKeys.size(); ++i)
                AppendWord(out, kReadKeys[i], event.read[i]);
            break;
        case RunEventKind::Save:
            out += " sent";
            for (std::size_t i = 0; i < kSentKeys.size(); ++i)
                AppendWord(out, kSentKeys[i], event.sent[i]);
            out += " read";
            for (std::size_t i = 0; i < kReadKeys.size(); ++i)
                AppendWord(out, kReadKeys[i], event.read[i]);
            break;
        case RunEventKind::Refused:
            // AppendWord would write the key unencoded, but the keyword is a text of the event and
            // may hold a space or `=`, so both sides are encoded here.
            out += ' ';
            AppendEncoded(event.keyword, out);
            out += '=';
            AppendEncoded(event.value, out);
            AppendWord(out, "answer", event.answer);
            break;
        case RunEventKind::SaveCut:
            out += " sent";
            for (std::size_t i = 0; i < kSentKeys.size(); ++i)
                AppendWord(out, kSentKeys[i], event.sent[i]);
            out += " acknowledged";
            // The count is capped so that a larger one cannot index past the table. With 2
            // acknowledged the column ends in " acknowledged SET_T RR".
            for (std::size_t i = 0; i < std::min(event.acknowledged, kSentKeys.size()); ++i)
                (out += ' ') += kSentKeys[i];
            break;
        case RunEventKind::Alarm:
            AppendWord(out, "alarm", event.alarm);
            AppendWord(out, "change", event.change);
            AppendWord(out, "value", event.value);
            break;
        case RunEventKind::Session:
            AppendWord(out, "phase", event.phase);
            AppendWord(out, "detail", event.detail);
            break;
        default:
            break;
    }
    return out;
}

std::optional<RunEvent> RecordingText::ParseEvent(std::string_view field) {
    // A name without details has no space, so the whole field is the name and Words starts empty.
    // An empty field matches no entry and is refused.
    const std::size_t nameEnd = std::min(field.find(' '), field.size());
    const std::string_view name = field.substr(0, nameEnd);
    const KindName* found = nullptr;
    for (const KindName& entry : kNames)
        if (entry.name == name) found = &entry;
    if (found == nullptr) return std::nullopt;

    RunEvent event = RunEvent::Plain(found->kind);
    Words words(field.substr(nameEnd));
    // Each chain below stops at the first word that does not fit. The event may be half filled by
    // then, but it is dropped at the end.
    bool ok = true;
    switch (event.kind) {
        case RunEventKind::Connected:
        case RunEventKind::Reconnected:
            ok = words.Value("port", event.port) && words.Marker("read") &&
                 words.Values(kReadKeys, event.read);
            break;
        case RunEventKind::Save:
            ok = words.Marker("sent") && words.Values(kSentKeys, event.sent) &&
                 words.Marker("read") && words.Values(kReadKeys, event.read);
            break;
        case RunEventKind::Refused:
            ok =
                words.Value({}, event.value, &event.keyword) && words.Value("answer", event.answer);
            break;
        case RunEventKind::SaveCut:
            // The keys acknowledged are the first of those sent, in the order sent.
            ok = words.Marker("sent") && words.Values(kSentKeys, event.sent) &&
                 words.Marker("acknowledged");
            // The bound is tested before the table is indexed, so a tenth key fails. A mismatch
            // still raises the count once, which does no harm because `ok` is then false.
            for (; ok && !words.AtEnd(); ++event.acknowledged)
                ok = event.acknowledged < kSentKeys.size() &&
                     words.Marker(kSentKeys[event.acknowledged]);
            break;
        case RunEventKind::Alarm:
            ok = words.Value("alarm", event.alarm) && words.Value("change", event.change) &&
                 words.Value("value", event.value);
            break;
        case RunEventKind::Session:
            ok = words.Value("phase", event.phase) && words.Value("detail", event.detail);
            break;
        default:
            break;
    }
    // Words left over refuse the event too, so "START x" and "START " with its trailing space are
    // not taken for a START.
    if (!ok || !words.AtEnd()) return std::nullopt;
    return event;
}

}  // namespace pidterm
