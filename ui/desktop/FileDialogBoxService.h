#pragma once

#include <QString>

#include "FileDialogService.h"

namespace pidterm {

/// The file choosers of the real program: QFileDialog's modal save and open dialogs, the system's
/// own where there is one. A save dialog adds the chosen filter's suffix to a name typed without
/// one before it asks whether to replace the file, so the path it returns is the file checked.
class FileDialogBoxService final : public FileDialogService {
public:
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                         const QString& filters, QString* selectedFilter) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filters) override;
    QString FolderName(QWidget* parent, const QString& caption, const QString& folder) override;
};

/// `path` as the operator typed it into a save dialog that appends the chosen filter's suffix to
/// a name typed with another filter's suffix, as Windows' does (and Wine's): "chart.pdf" typed
/// under "PNG image (*.png)" comes back as "chart.pdf.png". Gives "chart.pdf" for it; any other
/// path, also one whose inner suffix is no filter's or is the chosen filter's own, unchanged.
/// `filters` and `selectedFilter` are QFileDialog's.
QString WithoutAppendedFilterSuffix(const QString& path, const QString& filters,
                                    const QString& selectedFilter);

}  // namespace pidterm
