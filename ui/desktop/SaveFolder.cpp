/*
 * Keeps one folder in memory: Remember replaces it with the absolute folder of the file chosen,
 * and PathFor joins a file name onto it without touching the disk.
 */
#include "SaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

namespace pidterm {

SaveFolder::SaveFolder(QString documents)
    : m_folder(documents.isEmpty() ? QDir::homePath() : std::move(documents)) {}

QString SaveFolder::Documents() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString SaveFolder::PathFor(const QString& fileName) const {
    return QDir(m_folder).filePath(fileName);
}

void SaveFolder::Remember(const QString& chosenPath) {
    m_folder = QFileInfo(chosenPath).absolutePath();
}

}  // namespace pidterm
