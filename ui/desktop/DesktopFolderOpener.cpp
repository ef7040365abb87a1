/*
 * Hands the folder to the desktop as a file URL, which openUrl needs instead of a bare path.
 */
#include "DesktopFolderOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace pidterm {

bool DesktopFolderOpener::OpenFolder(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace pidterm
