#pragma once

#include <QString>
#include <functional>
#include <string>

#include "FileDialogService.h"
#include "MessageService.h"
#include "SaveFolder.h"

class QWidget;

namespace pidterm {

/// Asks where to write a text file (".txt" is added to a name without a suffix), remembers its
/// folder, and writes `text()` there whole or not at all. A failure is reported through
/// `messages` as "Could not export <what> to <path>: <reason>" under `caption`, which also titles
/// the dialog; a cancelled dialog writes nothing and does not call `text`.
void ExportTextFile(QWidget* parent, FileDialogService& files, MessageService& messages,
                    SaveFolder& folder, const QString& caption, const QString& suggestedPath,
                    const QString& what, const std::function<std::string()>& text);

}  // namespace pidterm
