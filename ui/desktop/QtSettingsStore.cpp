#include "QtSettingsStore.h"

#include <QSettings>

namespace pidterm {

namespace {

// Named here rather than after the executable, so a renamed copy keeps the same settings.
const QString kOrganisation = QStringLiteral("pidterm");
const QString kApplication = QStringLiteral("pidterm");

}  // namespace

bool QtSettingsStore::Flag(const QString& key, bool fallback) const {
    return QSettings(kOrganisation, kApplication).value(key, fallback).toBool();
}

std::optional<double> QtSettingsStore::Number(const QString& key) const {
    const QVariant value = QSettings(kOrganisation, kApplication).value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || !ok) return std::nullopt;
    return number;
}

void QtSettingsStore::SetFlag(const QString& key, bool value) {
    QSettings settings(kOrganisation, kApplication);
    settings.setValue(key, value);
    settings.sync();  // kept even if the program ends at a lost link, without its destructors
}

void QtSettingsStore::SetNumber(const QString& key, double value) {
    QSettings settings(kOrganisation, kApplication);
    settings.setValue(key, value);
    settings.sync();
}

}  // namespace pidterm
