/*
 * Brings the list of a folder's recordings up to date with as little reading as possible. Run
 * lists the folder, takes over the index entries whose file is unchanged, and hands the rest to
 * Readers, whose threads share one queue position and one result list under a mutex. The results
 * are then sorted, and the index is written back if it no longer matches the folder. A missing or
 * unusable index just means that more files are read.
 */
#include "RunsScan.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "RunsIndex.h"

namespace pidterm {

namespace {

std::map<std::string, RecordingSteps> IndexedByName(RunsFiles& files, const std::string& folder,
                                                    const StepResponseSettings& settings) {
    // Stays empty when there is no index, or when it is damaged or made with other settings; then
    // every listed file is read.
    std::map<std::string, RecordingSteps> byName;
    const std::optional<std::string> text = files.ReadText(folder, RunsIndex::kFileName);
    if (!text) return byName;
    std::optional<std::vector<RecordingSteps>> indexed = RunsIndex::Read(*text, settings);
    if (!indexed) return byName;
    for (RecordingSteps& r : *indexed) {
        // Copied before `r` is moved from, since the key is part of the value. Should a name occur
        // twice, emplace keeps the first.
        std::string name = r.file.name;
        byName.emplace(std::move(name), std::move(r));
    }
    return byName;
}

// A file to read, and what the index held of it when it was shorter or otherwise different.
struct ToRead {
    RunsFiles::Entry entry;
    std::optional<RecordingSteps> before;
};

// Reads the files of `toRead` on `threads` threads, each taking the next file as it is done: from
// where the index left it when it has grown, else whole.
class Readers {
public:
    // Keeps references to the files, folder and options, which must outlive it. `known` is where
    // the progress count starts, so it continues from the recordings found in the index.
    Readers(RunsFiles& files, const std::string& folder, const RunsScan::Options& options,
            std::size_t known, std::size_t total)
        : m_files(files), m_folder(folder), m_options(options), m_done(known), m_total(total) {}

    std::vector<RecordingSteps> Run(const std::vector<ToRead>& toRead) {
        m_toRead = &toRead;
        // The calling thread works too, so one thread fewer is started: with 2 threads and 5 files
        // one is started, with a single file none. With no files the count is 0 and Work returns
        // at once.
        const unsigned count = static_cast<unsigned>(
            std::min<std::size_t>(std::max(m_options.threads, 1u), toRead.size()));
        std::vector<std::thread> threads;
        for (unsigned i = 1; i < count; ++i)
            threads.emplace_back([this] { Work(); });
        Work();
        // Once joined, nothing else touches m_read, so it can be moved out without the lock.
        for (std::thread& thread : threads)
            thread.join();
        return std::move(m_read);
    }

private:
    bool Cancelled() const {
        // Relaxed order is enough: the flag carries no other data with it.
        return m_options.cancel != nullptr && m_options.cancel->load(std::memory_order_relaxed);
    }

    void Work() {
        for (;;) {
            std::size_t next = 0;
            {
                const std::lock_guard lock(m_mutex);
                // Cancelling is looked at only before a file is taken, so a file once begun is
                // read to its end and kept.
                if (m_next == m_toRead->size() || Cancelled()) return;
                next = m_next++;
            }
            // Read without the lock, so that files are read side by side. The RunsFiles given must
            // therefore allow calls from several threads at once.
            const ToRead& file = (*m_toRead)[next];
            RecordingSteps read =
                file.before
                    ? RecordingSteps::ReadOn(m_files, m_folder, file.entry, m_options.settings,
                                             *file.before)
                    : RecordingSteps::Read(m_files, m_folder, file.entry, m_options.settings);
            // Held during the callback as well, which keeps the calls one at a time and their
            // counts rising; a slow callback holds up the other threads. The callback comes before
            // the move, while `read` still has its contents.
            const std::lock_guard lock(m_mutex);
            ++m_done;
            if (m_options.found) m_options.found(read, m_done, m_total);
            m_read.push_back(std::move(read));
        }
    }

    RunsFiles& m_files;
    const std::string& m_folder;
    const RunsScan::Options& m_options;
    std::mutex m_mutex;
    const std::vector<ToRead>* m_toRead = nullptr;
    std::size_t m_next = 0;
    std::size_t m_done;
    std::size_t m_total;
    std::vector<RecordingSteps> m_read;
};

}  // namespace

std::string RunsScan::Summary(const RunsScanResult& result, std::size_t steps) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return count(result.recordings.size(), "recording", "recordings") + ", " +
           count(steps, "step", "steps") + " (" + std::to_string(result.read) + " read, " +
           std::to_string(result.fromIndex) + " from the index)";
}

RunsScanResult RunsScan::Run(RunsFiles& files, const std::string& folder, const Options& options) {
    RunsScanResult result;
    const std::vector<RunsFiles::Entry> listed = files.List(folder, result.error);
    if (!result.error.empty()) return result;
    std::map<std::string, RecordingSteps> indexed = IndexedByName(files, folder, options.settings);
    const std::size_t indexedCount = indexed.size();

    std::vector<ToRead> toRead;
    for (const RunsFiles::Entry& entry : listed) {
        const auto known = indexed.find(entry.name);
        if (known == indexed.end()) {
            toRead.push_back({entry, std::nullopt});
        } else if (known->second.file != entry) {
            // The name was found, but the size or modification time differs; the old entry goes
            // along so that ReadOn can try to continue from it.
            toRead.push_back({entry, std::move(known->second)});
        } else {
            result.recordings.push_back(std::move(known->second));
            if (options.found)
                options.found(result.recordings.back(), result.recordings.size(), listed.size());
        }
    }
    result.fromIndex = result.recordings.size();
    // The newest files first: the recordings most likely to be looked for.
    std::sort(toRead.begin(), toRead.end(),
              [](const auto& a, const auto& b) { return a.entry.name > b.entry.name; });
    Readers readers(files, folder, options, result.fromIndex, listed.size());
    for (RecordingSteps& read : readers.Run(toRead))
        result.recordings.push_back(std::move(read));
    result.read = result.recordings.size() - result.fromIndex;
    // The threads finish in no fixed order; sorting by name makes the result and the index the
    // same from one scan to the next.
    std::sort(result.recordings.begin(), result.recordings.end(),
              [](const auto& a, const auto& b) { return a.file.name < b.file.name; });
    // A listed file is missing from the result only when the threads stopped early. A cancel that
    // comes after the last file was taken does not count, as the result is complete.
    result.cancelled = result.recordings.size() < listed.size();
    // Something is new, changed or gone: the index no longer says what the folder holds.
    const bool changed = result.read > 0 || result.fromIndex != indexedCount;
    // With 5 recordings in the index and 4 of them still in the folder unchanged, nothing is read
    // but 4 differs from 5, so the index is rewritten. After a cancelled scan, writing would drop
    // the recordings not reached.
    if (changed && !result.cancelled) {
        result.indexWritten = files.WriteText(
            folder, RunsIndex::kFileName, RunsIndex::Write(options.settings, result.recordings));
    }
    return result;
}

}  // namespace pidterm
