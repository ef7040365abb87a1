#pragma once

#include <QString>
#include <optional>

namespace pidterm {

/// Choices the operator made that are kept from one run of the program to the next.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    /// The choice stored under `key`, or `fallback` when none is.
    virtual bool Flag(const QString& key, bool fallback) const = 0;
    /// Stores `value` under `key`; a later run reads it back.
    virtual void SetFlag(const QString& key, bool value) = 0;
    /// The number stored under `key`; nothing when none is, or what is there is not a number.
    virtual std::optional<double> Number(const QString& key) const = 0;
    /// Stores `value` under `key`; a later run reads it back.
    virtual void SetNumber(const QString& key, double value) = 0;
};

}  // namespace pidterm
