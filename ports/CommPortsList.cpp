#include "CommPortsList.h"

#include <algorithm>
#include <cstddef>

namespace pidterm {

ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

void CommPortsList::Add(std::string name) {
    m_names.push_back(std::move(name));
}

namespace {

// Port names are ASCII in practice (COM3, /dev/ttyUSB0, /dev/cu.usbserial-1410); folding only
// ASCII letters keeps the order the same on every system and in every locale. Folding to lower
// case, as strcasecmp does, puts '_' and the other marks between 'Z' and 'a' before the letters.
unsigned char FoldCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldCase(x) < FoldCase(y); });
}

}  // namespace

void CommPortsList::Sort() {
    if (m_names.size() < 2) {
        return;
    }
    // Stable, so names that differ only in case keep the order in which they were found.
    std::stable_sort(m_names.begin(), m_names.end(), LessIgnoringCase);
}

int CommPortsList::Count() const {
    return static_cast<int>(m_names.size());
}

const std::string& CommPortsList::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        throw ListIndexError(index);
    }
    return m_names[static_cast<std::size_t>(index)];
}

}  // namespace pidterm
