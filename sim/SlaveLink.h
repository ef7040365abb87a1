#pragma once

#include <string>

namespace pidterm {

/// A symbolic link to the pseudo-terminal's slave under a fixed name, removed again when this
/// object goes.
class SlaveLink {
public:
    SlaveLink() = default;
    ~SlaveLink();
    SlaveLink(const SlaveLink&) = delete;
    SlaveLink& operator=(const SlaveLink&) = delete;

    /// Makes `linkPath` point at `target`. A symbolic link already there (left by a run that was
    /// killed) is replaced; any other file is left alone and the call fails with `error` set.
    bool Create(const std::string& linkPath, const std::string& target, std::string& error);

    /// Removes the link now, if it is still the one made here.
    void Remove();

private:
    std::string m_path;
    std::string m_target;
};

}  // namespace pidterm
