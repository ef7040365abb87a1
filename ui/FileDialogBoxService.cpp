/*
 * Passes the request straight to Qt's static save dialog, which blocks until the operator answers
 * and returns an empty string on cancel.
 */
#include "FileDialogBoxService.h"

#include <QFileDialog>

namespace pidterm {

QString FileDialogBoxService::SaveFileName(QWidget* parent, const QString& caption,
                                           const QString& suggestedPath, const QString& filters,
                                           QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filters, selectedFilter);
}

}  // namespace pidterm
