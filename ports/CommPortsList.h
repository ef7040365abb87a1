#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace pidterm {

/// An index outside the list; its message reads "List index out of bounds (N)".
class ListIndexError : public std::out_of_range {
public:
    explicit ListIndexError(int index);
};

/// The serial port names offered for connection, in the order the operator sees them. Adding
/// keeps duplicates; Sort() orders the names once, explicitly.
class CommPortsList {
public:
    void Add(std::string name);

    /// Ascending, case-insensitive, as texts (COM10 before COM2); equal names end up side by side.
    void Sort();

    int Count() const;

    /// The name at `index`; throws ListIndexError outside 0 .. Count()-1 (-1 included).
    const std::string& operator[](int index) const;

    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::vector<std::string> m_names;
};

}  // namespace pidterm
