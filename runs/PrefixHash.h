#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pidterm {

/// A 64-bit hash of a file's first bytes, fed in pieces cut anywhere (the same bytes give the
/// same value however they were cut), eight bytes a step so that checking a file of hundreds of
/// megabytes costs far less than reading its rows. It tells a file that grew from one replaced;
/// it is no defence against a file made to collide.
class PrefixHash {
public:
    void Feed(std::string_view bytes) {
        const char* p = bytes.data();
        std::size_t size = bytes.size();
        m_length += size;
        while (m_pending != 0 && size != 0) {
            m_buffer[m_pending++] = *p++;
            --size;
            if (m_pending == 8) {
                Mix(Word(m_buffer));
                m_pending = 0;
            }
        }
        for (; size >= 8; p += 8, size -= 8)
            Mix(Word(p));
        std::memcpy(m_buffer, p, size);
        m_pending = size;
    }

    std::uint64_t Value() const {
        char last[8] = {};
        std::memcpy(last, m_buffer, m_pending);
        std::uint64_t h = m_state ^ Word(last);
        h ^= m_length * 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        return h;
    }

private:
    static std::uint64_t Word(const char* p) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        return word;
    }
    void Mix(std::uint64_t word) {
        m_state = (m_state ^ word) * 0x9e3779b97f4a7c15ull;
        m_state ^= m_state >> 29;
    }

    std::uint64_t m_state = 0x6a09e667f3bcc908ull;
    std::uint64_t m_length = 0;
    char m_buffer[8] = {};
    std::size_t m_pending = 0;
};

}  // namespace pidterm
