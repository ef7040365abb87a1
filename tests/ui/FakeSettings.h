/*
 * Keeps settings in two public maps, one for flags and one for numbers, so a test can seed what
 * the code under test reads and inspect what it wrote. A missing flag gives the caller's fallback,
 * a missing number gives nothing.
 */
#pragma once

#include <QString>
#include <map>

#include "SettingsStore.h"

namespace pidterm::test {

/// Settings kept in memory: flags as set, numbers as the test puts them.
class FakeSettings final : public SettingsStore {
public:
    bool Flag(const QString& key, bool fallback) const override {
        const auto found = flags.find(key);
        return found == flags.end() ? fallback : found->second;
    }
    void SetFlag(const QString& key, bool value) override { flags[key] = value; }
    std::optional<double> Number(const QString& key) const override {
        const auto found = numbers.find(key);
        if (found == numbers.end()) return std::nullopt;
        return found->second;
    }

    void SetNumber(const QString& key, double value) override { numbers[key] = value; }

    std::map<QString, bool> flags;
    std::map<QString, double> numbers;
};

}  // namespace pidterm::test
