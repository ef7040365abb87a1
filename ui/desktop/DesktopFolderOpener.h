#pragma once

#include "FolderOpener.h"

namespace pidterm {

/// Opens folders through QDesktopServices (xdg-open on Linux, Explorer on Windows).
class DesktopFolderOpener final : public FolderOpener {
public:
    bool OpenFolder(const QString& folder) override;
};

}  // namespace pidterm
