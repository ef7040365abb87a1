#pragma once

#include <QString>

namespace pidterm {

/// Shows a folder to the operator in the desktop's file manager.
class FolderOpener {
public:
    virtual ~FolderOpener() = default;

    /// Asks the desktop to show `folder`, which exists; whether it agreed to.
    virtual bool OpenFolder(const QString& folder) = 0;
};

}  // namespace pidterm
