// Feeds arbitrary bytes to the recording reader as a file's content, split into pieces as block
// reads would deliver them (the first byte picks the piece size). Whatever the bytes, the reader
// must give either a message or a run whose series agree in size, whose seconds never go back,
// whose events and set point changes lie within it in order, and whose texts write back to what
// was read. A read taken up at any restart it reported gives the rest of that run: the same
// samples, events, notes and later restarts.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "RecordingReader.h"
#include "RecordingText.h"

namespace {

using namespace pidterm;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckRun(const RecordingLoad& load) {
    Check(load.error.empty());
    const Recording& r = *load.recording;
    const std::size_t size = r.Size();
    Check(r.Seconds().Size() == size && r.Proportional().Size() == size &&
          r.Integral().Size() == size && r.Differential().Size() == size);
    for (std::size_t i = 0; i < size; i += 97)
        Check(r.Temperature().XAt(i) == static_cast<double>(i));
    for (std::size_t i = 1; i < size; ++i)
        Check(r.Seconds().YAt(i) >= r.Seconds().YAt(i - 1));  // never back: no step shrinks
    std::size_t position = 0;
    for (const TimedRunEvent& e : r.Events()) {
        Check(e.position >= position && e.position <= size);
        position = e.position;
        Check(RecordingText::ParseEvent(RecordingText::FormatEvent(e.event)) == e.event);
    }
    for (std::size_t i = 0; i < r.References().size(); ++i) {
        const Recording::Reference& reference = r.References()[i];
        Check(reference.position < size);
        Check(i == 0 || reference.position > r.References()[i - 1].position);
        Check(RecordingText::Decode(RecordingText::Encode(reference.setPoint)) ==
              reference.setPoint);
    }
    Check(load.skippedRows == 0 || !load.notes.empty());
    Check(!load.tornLastLine || !load.notes.empty());
}

// The read taken up at `from` against the whole read `whole`, fed in pieces of `piece` bytes.
void CheckReadOn(std::string_view bytes, std::size_t piece, const RecordingLoad& whole,
                 const RecordingRestart& from) {
    Check(from.offset < bytes.size() && from.position > 0);
    RecordingReader reader("fuzz.csv", from, whole.recording->Start());
    const std::string_view rest = bytes.substr(from.offset);
    for (std::size_t at = 0; at < rest.size(); at += piece)
        reader.Feed(rest.substr(at, std::min(piece, rest.size() - at)));
    const RecordingLoad tail = reader.Finish();
    Check(tail.recording != nullptr && tail.notes == whole.notes);
    const Recording& r = *tail.recording;
    const Recording& w = *whole.recording;
    Check(r.Size() == w.Size() - from.position && r.Start() == w.Start());
    for (std::size_t i = 0; i < r.Size(); ++i)
        Check(r.Temperature().YAt(i) == w.Temperature().YAt(from.position + i) &&
              r.Seconds().YAt(i) == w.Seconds().YAt(from.position + i));
    Check(r.Events().size() == w.Events().size() - from.events);
    for (std::size_t i = 0; i < r.Events().size(); ++i) {
        const TimedRunEvent& e = w.Events()[from.events + i];
        Check(r.Events()[i].event == e.event && r.Events()[i].seconds == e.seconds &&
              r.Events()[i].position + from.position == e.position);
    }
    const auto later = std::find(whole.restarts.begin(), whole.restarts.end(), from);
    Check(later != whole.restarts.end() &&
          std::equal(later, whole.restarts.end(), tail.restarts.begin(), tail.restarts.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = std::size_t{1} + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    RecordingReader reader("fuzz.csv");
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reader.Feed(bytes.substr(at, std::min(piece, bytes.size() - at)));
    const RecordingLoad load = reader.Finish();
    if (load.recording) {
        CheckRun(load);
        for (const RecordingRestart& restart : load.restarts)
            CheckReadOn(bytes, piece, load, restart);
    } else {
        Check(!load.error.empty() && load.error.find("fuzz.csv") != std::string::npos);
    }
    return 0;
}
