#include "RecordingStream.h"

#include <memory>

#include "PrefixHash.h"

namespace pidterm {

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// What was fed to the reader in one piece: the hash of the bytes before it, and where it lies.
struct Piece {
    PrefixHash before;
    const char* bytes = nullptr;
    std::uint64_t offset = 0;
    std::size_t size = 0;

    bool Holds(std::uint64_t at) const { return bytes != nullptr && at >= offset; }
    std::uint64_t HashTo(std::uint64_t at) const {
        PrefixHash hash = before;
        hash.Feed({bytes, static_cast<std::size_t>(at - offset)});
        return hash.Value();
    }
};

// Feeds the reader, then hashes each restart it found in this piece or, for a line begun in the
// piece before, in that one (two pieces hold any line the reader can restart at).
class Feeder {
public:
    Feeder(RecordingReader& reader, RecordingStream::Fed& fed) : m_reader(reader), m_fed(fed) {}

    void Take(const Piece& piece) {
        m_reader.Feed({piece.bytes, piece.size});
        const auto& restarts = m_reader.Restarts();
        for (std::size_t i = m_fed.restartHashes.size(); i < restarts.size(); ++i) {
            const std::uint64_t at = restarts[i].offset;
            std::optional<std::uint64_t> hash;
            if (piece.Holds(at)) {
                hash = piece.HashTo(at);
            } else if (m_previous.Holds(at)) {
                hash = m_previous.HashTo(at);
            }
            m_fed.restartHashes.push_back(hash);
        }
        m_previous = piece;
    }

private:
    RecordingReader& m_reader;
    RecordingStream::Fed& m_fed;
    Piece m_previous;
};

}  // namespace

RecordingStream::Fed RecordingStream::Feed(RunsFiles& files, const std::string& folder,
                                           const std::string& name, RecordingReader& reader,
                                           std::uint64_t from,
                                           std::optional<std::uint64_t> expected) {
    Fed fed;
    RecordingFileSystem::Opened opened = files.Open(folder, name);
    if (!opened.source) {
        fed.error = opened.error;
        return fed;
    }
    // Two blocks in turn, so that the piece before stays readable while the next one is fed.
    const std::unique_ptr<char[]> blocks[2] = {std::make_unique_for_overwrite<char[]>(kBlockBytes),
                                               std::make_unique_for_overwrite<char[]>(kBlockBytes)};
    Feeder feeder(reader, fed);
    PrefixHash hash;
    std::uint64_t offset = 0;
    bool checked = !expected.has_value() || from == 0;
    for (int turn = 0;; turn ^= 1) {
        char* const block = blocks[turn].get();
        const std::size_t got = opened.source->Read(block, kBlockBytes, fed.error);
        if (!fed.error.empty() || got == 0) break;
        std::size_t skip = 0;
        if (offset < from) {
            skip = static_cast<std::size_t>(std::min<std::uint64_t>(from - offset, got));
            hash.Feed({block, skip});
        }
        if (!checked && offset + skip == from) {
            if (hash.Value() != *expected) break;
            checked = true;
        }
        if (skip < got) {
            feeder.Take({hash, block + skip, offset + skip, got - skip});
            hash.Feed({block + skip, got - skip});
        }
        offset += got;
    }
    fed.prefixDiffers = !checked;
    return fed;
}

}  // namespace pidterm
