#pragma once

#include "FileDialogService.h"

namespace pidterm {

/// The file choosers of the real program: QFileDialog's modal save dialog.
class FileDialogBoxService final : public FileDialogService {
public:
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                         const QString& filters, QString* selectedFilter) override;
};

}  // namespace pidterm
