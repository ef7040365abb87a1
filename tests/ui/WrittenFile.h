#pragma once

#include <QFile>
#include <QString>
#include <string>

namespace pidterm::test {

/// The whole of the file an export wrote, or "<missing>" when there is none to read.
inline std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

}  // namespace pidterm::test
