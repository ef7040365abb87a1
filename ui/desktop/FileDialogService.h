#pragma once

#include <QString>

class QWidget;

namespace pidterm {

/// The program's file choosers. Each call returns once the operator has chosen or cancelled.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;

    /// Asks where to save a file, over `parent`, starting at `suggestedPath` (its folder open,
    /// its name proposed). `filters` are QFileDialog's (";;" between them); `selectedFilter`,
    /// when given, receives the one chosen. Returns the path chosen, or an empty string when the
    /// operator cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& caption,
                                 const QString& suggestedPath, const QString& filters,
                                 QString* selectedFilter) = 0;

    /// Asks for an existing file to open, over `parent`, starting in `folder`. `filters` are
    /// QFileDialog's. Returns the path chosen, or an empty string when the operator cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filters) = 0;

    /// Asks for a folder, over `parent`, starting at `folder`. Returns the folder chosen, or an
    /// empty string when the operator cancelled.
    virtual QString FolderName(QWidget* parent, const QString& caption, const QString& folder) = 0;
};

}  // namespace pidterm
