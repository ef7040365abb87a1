#include "FileDialogBoxService.h"

#include <QFileDialog>

namespace pidterm {

QString FileDialogBoxService::SaveFileName(QWidget* parent, const QString& caption,
                                           const QString& filters, QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, caption, QString(), filters, selectedFilter);
}

}  // namespace pidterm
