#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "RunsFiles.h"

namespace pidterm {

namespace {

namespace fs = std::filesystem;

// Names are UTF-8 whatever the system's code page (Windows).
fs::path PathOf(const std::string& folder, const std::string& name = {}) {
    const auto utf8 = [](const std::string& text) {
        return fs::path(std::u8string(text.begin(), text.end()));
    };
    return name.empty() ? utf8(folder) : utf8(folder) / utf8(name);
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

bool IsRecordingName(const fs::path& name) {
    return name.extension() == ".csv";
}

// std::filesystem goes through the platform's own calls, so one file serves Linux and Windows.
class SystemRunsFiles final : public RunsFiles {
public:
    SystemRunsFiles() : m_recordings(MakeSystemRecordingFileSystem()) {}

    std::vector<Entry> List(const std::string& folder, std::string& error) override {
        std::vector<Entry> entries;
        std::error_code failure;
        fs::directory_iterator it(PathOf(folder), failure);
        for (; !failure && it != fs::directory_iterator(); it.increment(failure)) {
            std::error_code ignored;
            if (!it->is_regular_file(ignored) || !IsRecordingName(it->path().filename())) continue;
            Entry entry;
            entry.name = Utf8(it->path().filename());
            entry.size = it->file_size(ignored);
            entry.modified =
                static_cast<std::int64_t>(it->last_write_time(ignored).time_since_epoch().count());
            entries.push_back(std::move(entry));
        }
        if (failure) error = folder + ": " + failure.message();
        return entries;
    }

    RecordingFileSystem::Opened Open(const std::string& folder, const std::string& name) override {
        return m_recordings->OpenToRead(Utf8(PathOf(folder, name)));
    }

    std::optional<std::string> ReadText(const std::string& folder,
                                        const std::string& name) override {
        std::ifstream in(PathOf(folder, name), std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) return std::nullopt;
        return std::move(text).str();
    }

    // A temporary file renamed over the old one: a program killed meanwhile leaves the old index
    // or the new one, and a reader never sees half of it.
    bool WriteText(const std::string& folder, const std::string& name,
                   const std::string& text) override {
        const fs::path target = PathOf(folder, name);
        fs::path temporary = target;
        temporary += ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) return false;
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            if (!out) return false;
        }
        std::error_code failure;
        fs::rename(temporary, target, failure);
        if (failure) {
            // A system that does not rename over an existing file: out of the way first.
            fs::remove(target, failure);
            fs::rename(temporary, target, failure);
        }
        if (!failure) return true;
        fs::remove(temporary, failure);
        return false;
    }

private:
    std::unique_ptr<RecordingFileSystem> m_recordings;
};

}  // namespace

std::unique_ptr<RunsFiles> MakeSystemRunsFiles() {
    return std::make_unique<SystemRunsFiles>();
}

}  // namespace pidterm
