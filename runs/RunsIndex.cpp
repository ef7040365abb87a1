/*
 * Turns the figures of recordings into tab-separated lines and back. Line builds a line field by
 * field; Fields takes the fields off in the same order and remembers whether one was malformed.
 * That order is a contract between each writer and its reader (WriteStep and ReadStep, WriteReadOn
 * and ReadReadOn, the file line and ReadFile), so a change on one side needs the same change on
 * the other. Read checks the first two lines, then lets what each file line announces decide which
 * line may come next, and gives up at the first that does not fit.
 */
#include "RunsIndex.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace pidterm {

namespace {

// Compared whole when reading. A change to the fields or their order needs another text here, so
// that an index in the former layout counts as none instead of being misread.
constexpr std::string_view kMagic = "pidterm runs index 2";

// Texts go between tabs and within a line: tab, line end and the backslash are escaped.
void AppendText(std::string& out, std::string_view text) {
    // A line end inside a text becomes a backslash and an n, so a raw tab or line end in the index
    // is a separator wherever it stands. NextLine and Raw rely on this to split without looking at
    // escapes.
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

template <typename Number>
void AppendNumber(std::string& out, Number value) {
    // Without a precision, to_chars gives the shortest text that reads back to the same value,
    // whatever the locale. The longest double or 64-bit integer needs far fewer than 64
    // characters, so the result is not checked for lack of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// No value leaves the field empty, which keeps it apart from a real zero, written as "0".
void AppendOptional(std::string& out, const std::optional<double>& value) {
    if (value) AppendNumber(out, *value);
}

// One line being written: the constructor puts its kind, each call adds a tab and a field, and the
// destructor adds the line end. A temporary therefore ends its line at the semicolon, a named Line
// at the end of its scope; nothing else may be appended to the same string before then.
class Line {
public:
    explicit Line(std::string& out, std::string_view kind) : m_out(out) { m_out += kind; }
    ~Line() { m_out += '\n'; }
    Line& Text(std::string_view text) {
        m_out += '\t';
        AppendText(m_out, text);
        return *this;
    }
    template <typename Value>
    Line& Number(Value value) {
        m_out += '\t';
        AppendNumber(m_out, value);
        return *this;
    }
    Line& Optional(const std::optional<double>& value) {
        m_out += '\t';
        AppendOptional(m_out, value);
        return *this;
    }

private:
    std::string& m_out;
};

// The recording's name is not written with the step: ReadStep is given it from the file line
// above.
void WriteStep(std::string& out, const RunStep& s) {
    Line(out, "step")
        .Number(s.number)
        .Number(s.when.unixMillis)
        .Number(s.when.utcOffsetMinutes)
        .Text(s.port)
        .Number(s.setPointFrom)
        .Number(s.setPointTo)
        .Text(s.propGain)
        .Text(s.intlGain)
        .Text(s.deriGain)
        .Number(s.changeSample)
        .Number(s.changeSeconds)
        .Number(s.samples)
        .Number(s.step)
        .Optional(s.riseTime)
        .Optional(s.overshoot)
        .Optional(s.overshootPercent)
        .Optional(s.peakTime)
        .Optional(s.settlingTime)
        .Optional(s.steadyStateError)
        .Optional(s.iae)
        .Number(s.tooSmall ? 1 : 0);
}

// Reads the fields of one line in order; any field that is not what it should be spoils the
// whole line, and the caller gives up on the index.
class Fields {
public:
    explicit Fields(std::string_view line) : m_rest(line) {}

    bool Ok() const { return m_ok; }
    // Every field was taken.
    bool Done() const { return m_ok && m_atEnd; }

    // Takes the text up to the next tab. From "step\t1" the first call gives "step", the second
    // gives "1" and sets m_atEnd, and a third marks the line as spoilt. A line ending in a tab
    // still has one empty field to take.
    std::string_view Raw() {
        if (m_atEnd) {
            m_ok = false;
            return {};
        }
        const std::size_t tab = m_rest.find('\t');
        const std::string_view field = m_rest.substr(0, tab);
        if (tab == std::string_view::npos) {
            m_atEnd = true;
            m_rest = {};
        } else {
            m_rest.remove_prefix(tab + 1);
        }
        return field;
    }

    std::string Text() {
        const std::string_view raw = Raw();
        std::string text;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                text += raw[i];
                continue;
            }
            // A backslash as the last character has no partner; the '\0' put in its place falls to
            // the default case and spoils the line, as an unknown escape does.
            const char next = i + 1 < raw.size() ? raw[++i] : '\0';
            switch (next) {
                case '\\':
                    text += '\\';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                default:
                    m_ok = false;
            }
        }
        return text;
    }

    // The number must fill the field: an empty field, "12x", a value out of the type's range or a
    // minus sign for an unsigned type spoils the line. The value returned is then of no use, so
    // callers check Done() before handing anything on.
    template <typename Number>
    Number Value() {
        const std::string_view raw = Raw();
        Number value{};
        const auto result = std::from_chars(raw.data(), raw.data() + raw.size(), value);
        if (raw.empty() || result.ec != std::errc() || result.ptr != raw.data() + raw.size())
            m_ok = false;
        return value;
    }

    std::optional<double> Optional() {
        // Looks ahead without taking the field: a tab in front, or nothing left before the end was
        // reached, means an empty field. Raw() must still step over it, or the fields after it
        // would shift by one.
        if (!m_atEnd && (m_rest.empty() || m_rest.front() == '\t')) {
            Raw();
            return std::nullopt;
        }
        return Value<double>();
    }

private:
    std::string_view m_rest;
    bool m_ok = true;
    bool m_atEnd = false;
};

// Where the file's read may be taken up: the reader's counts, the replay's state, the hash.
void WriteReadOn(std::string& out, const ReadOnPoint& p) {
    // Named, not a temporary, because the texts in force are added conditionally below and belong
    // on the same line.
    Line line(out, "readon");
    line.Number(p.restart.offset)
        .Number(p.restart.position)
        .Number(p.restart.events)
        .Number(p.restart.lineNumber)
        .Number(p.restart.skippedRows)
        .Text(p.restart.skippedLines)
        .Number(p.restart.lastSeconds)
        .Number(p.stepsKept)
        .Number(p.resume.clock)
        .Optional(p.resume.lastValue)
        .Text(p.port)
        .Number(p.prefixHash)
        .Number(p.resume.inForce ? 1 : 0);
    if (p.resume.inForce)
        for (const std::string& text : *p.resume.inForce)
            line.Text(text);
}

std::optional<ReadOnPoint> ReadReadOn(Fields& f) {
    ReadOnPoint p;
    p.restart.offset = f.Value<std::uint64_t>();
    p.restart.position = f.Value<std::size_t>();
    p.restart.events = f.Value<std::size_t>();
    p.restart.lineNumber = f.Value<std::size_t>();
    p.restart.skippedRows = f.Value<std::size_t>();
    p.restart.skippedLines = f.Text();
    p.restart.lastSeconds = f.Value<double>();
    p.stepsKept = f.Value<std::size_t>();
    p.resume.clock = f.Value<double>();
    p.resume.lastValue = f.Optional();
    p.port = f.Text();
    p.prefixHash = f.Value<std::uint64_t>();
    const int inForce = f.Value<int>();
    // The flag says whether more fields follow, as many as ParamsRead has elements. Too few spoil
    // the line in Text(), and too many leave Done() false.
    if (inForce == 1) {
        ParamsRead read;
        for (std::string& text : read)
            text = f.Text();
        p.resume.inForce = std::move(read);
    }
    // A point no file can have: a restart follows a sample.
    if (!f.Done() || (inForce != 0 && inForce != 1) || p.restart.position == 0) return std::nullopt;
    return p;
}

std::optional<RunStep> ReadStep(Fields& f, const std::string& file) {
    RunStep s;
    s.file = file;
    s.number = f.Value<std::size_t>();
    s.when.unixMillis = f.Value<std::int64_t>();
    s.when.utcOffsetMinutes = f.Value<std::int32_t>();
    s.port = f.Text();
    s.setPointFrom = f.Value<double>();
    s.setPointTo = f.Value<double>();
    s.propGain = f.Text();
    s.intlGain = f.Text();
    s.deriGain = f.Text();
    s.changeSample = f.Value<std::size_t>();
    s.changeSeconds = f.Value<double>();
    s.samples = f.Value<std::size_t>();
    s.step = f.Value<double>();
    s.riseTime = f.Optional();
    s.overshoot = f.Optional();
    s.overshootPercent = f.Optional();
    s.peakTime = f.Optional();
    s.settlingTime = f.Optional();
    s.steadyStateError = f.Optional();
    s.iae = f.Optional();
    // Read as a number so that anything but 0 or 1 can be refused. The fields above were taken
    // without checks; the single Done() below covers them, since one bad field keeps m_ok false
    // for the rest of the line.
    const int tooSmall = f.Value<int>();
    s.tooSmall = tooSmall == 1;
    if (!f.Done() || (tooSmall != 0 && tooSmall != 1)) return std::nullopt;
    return s;
}

// Besides the recording, hands back what must follow its line: whether a readon line comes next,
// and how many step lines after that.
std::optional<RecordingSteps> ReadFile(Fields& f, std::size_t& stepCount, bool& readOn) {
    RecordingSteps r;
    r.file.name = f.Text();
    r.file.size = f.Value<std::uint64_t>();
    r.file.modified = f.Value<std::int64_t>();
    r.start.unixMillis = f.Value<std::int64_t>();
    r.start.utcOffsetMinutes = f.Value<std::int32_t>();
    r.error = f.Text();
    r.note = f.Text();
    // Only counted down by Read, not used to reserve memory, so a damaged, huge count costs
    // nothing and simply finds too few lines.
    stepCount = f.Value<std::size_t>();
    const int hasReadOn = f.Value<int>();
    readOn = hasReadOn == 1;
    if (!f.Done() || r.file.name.empty() || (hasReadOn != 0 && hasReadOn != 1)) return std::nullopt;
    return r;
}

std::string SettingsLine(const StepResponseSettings& s) {
    std::string out;
    // The temporary Line ends with this statement, so its line end is in `out` before `out` is
    // returned.
    Line(out, "settings")
        .Number(s.bandFraction)
        .Number(s.bandMinimum)
        .Number(s.settleHold)
        .Number(s.steadyWindow)
        .Number(s.smoothing);
    return out;
}

// The next line without its line end; false at the end of the text or on a last line without one.
bool NextLine(std::string_view& text, std::string_view& line) {
    // A text cut off in the middle of a line yields no line for that part, so half a number is not
    // taken for a whole one.
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
}

}  // namespace

std::string RunsIndex::Write(const StepResponseSettings& settings,
                             const std::vector<RecordingSteps>& recordings) {
    std::string out(kMagic);
    out += '\n';
    out += SettingsLine(settings);
    for (const RecordingSteps& r : recordings) {
        Line(out, "file")
            .Text(r.file.name)
            .Number(r.file.size)
            .Number(r.file.modified)
            .Number(r.start.unixMillis)
            .Number(r.start.utcOffsetMinutes)
            .Text(r.error)
            .Text(r.note)
            .Number(r.steps.size())
            .Number(r.readOn ? 1 : 0);
        // Must come before the steps: Read expects it directly under a file line whose last field
        // is 1.
        if (r.readOn) WriteReadOn(out, *r.readOn);
        for (const RunStep& step : r.steps)
            WriteStep(out, step);
    }
    // The closing line lets Read tell a complete index from one cut off neatly between two lines.
    Line(out, "end").Number(recordings.size());
    return out;
}

std::optional<std::vector<RecordingSteps>> RunsIndex::Read(std::string_view text,
                                                           const StepResponseSettings& settings) {
    std::string_view line;
    if (!NextLine(text, line) || line != kMagic) return std::nullopt;
    // The settings are compared as text, written by the same function. As equal numbers give equal
    // text, no parsing or tolerance is needed; the last character, the line end, is left off
    // because NextLine has removed it.
    const std::string expected = SettingsLine(settings);
    if (!NextLine(text, line) || line != std::string_view(expected).substr(0, expected.size() - 1))
        return std::nullopt;
    std::vector<RecordingSteps> recordings;
    // These two say what is due next. After a file line with 2 steps and the flag 1, the loop
    // accepts a readon line, then two step lines, and only then another file line or the end.
    std::size_t stepsLeft = 0;
    bool readOnNext = false;
    while (NextLine(text, line)) {
        Fields f(line);
        const std::string_view kind = f.Raw();
        if (readOnNext) {
            std::optional<ReadOnPoint> point = kind == "readon" ? ReadReadOn(f) : std::nullopt;
            // No step line has been taken yet, so stepsLeft is still the recording's full count:
            // with 3 steps listed, a point may keep at most 3.
            if (!point || point->stepsKept > stepsLeft) return std::nullopt;
            recordings.back().readOn = std::move(point);
            readOnNext = false;
        } else if (kind == "step" && !recordings.empty() && stepsLeft > 0) {
            std::optional<RunStep> step = ReadStep(f, recordings.back().file.name);
            if (!step) return std::nullopt;
            recordings.back().steps.push_back(std::move(*step));
            --stepsLeft;
        } else if (kind == "file" && stepsLeft == 0) {
            std::optional<RecordingSteps> file = ReadFile(f, stepsLeft, readOnNext);
            if (!file) return std::nullopt;
            recordings.push_back(std::move(*file));
        } else if (kind == "end" && stepsLeft == 0) {
            const std::size_t count = f.Value<std::size_t>();
            // The end line must be the last thing in the text; anything behind it makes the whole
            // index count as damaged.
            if (!f.Done() || count != recordings.size() || !text.empty()) return std::nullopt;
            return recordings;
        } else {
            return std::nullopt;
        }
    }
    // The lines ran out before an end line came: the text was cut short.
    return std::nullopt;
}

}  // namespace pidterm
