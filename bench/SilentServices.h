#pragma once

#include <QString>
#include <string>

#include "FileDialogService.h"
#include "MessageService.h"

namespace pidterm {

/// The file dialogs of a benchmarked window, where nobody answers: every dialog is cancelled.
class NoDialogs final : public FileDialogService {
public:
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&,
                         QString*) override {
        return {};
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString FolderName(QWidget*, const QString&, const QString&) override { return {}; }
};

/// The modal boxes of a benchmarked window: none is shown, so none waits for an answer.
class NoMessages final : public MessageService {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string&) override {}
};

}  // namespace pidterm
