/*
 * Carries one text export through in a single call: dialog, suffix, text, write, and a message if
 * the write fails.
 */
#include "TextFileExport.h"

#include <QFileInfo>
#include <QSaveFile>

namespace pidterm {

void ExportTextFile(QWidget* parent, FileDialogService& files, MessageService& messages,
                    SaveFolder& folder, const QString& caption, const QString& suggestedPath,
                    const QString& what, const std::function<std::string()>& text) {
    QString path = files.SaveFileName(parent, caption, suggestedPath,
                                      QStringLiteral("Text file (*.txt)"), nullptr);
    if (path.isEmpty()) return;
    folder.Remember(path);
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".txt");
    // Built only now, so it holds the text as of the save, not as of the dialog's opening.
    const std::string content = text();
    // QSaveFile writes to a temporary file that commit() renames into place, so a failed write
    // leaves an earlier file at this path as it was.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(content.data(), static_cast<qint64>(content.size())) ==
                             static_cast<qint64>(content.size()) &&
                         file.commit();
    if (written) return;
    messages.ShowMessage(QStringLiteral("Could not export %1 to %2: %3")
                             .arg(what, path, file.errorString())
                             .toStdString(),
                         caption.toStdString());
}

}  // namespace pidterm
