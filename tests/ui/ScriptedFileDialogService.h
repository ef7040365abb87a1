#pragma once

#include <deque>
#include <vector>

#include "EventLog.h"
#include "FileDialogService.h"

namespace pidterm::test {

/// Answers each file chooser with the next scripted path and filter instead of asking, logs
/// "save-dialog:CAPTION" (or "open-dialog:CAPTION") and keeps the path each chooser proposed. An
/// empty path is a cancelled chooser.
class ScriptedFileDialogService final : public FileDialogService {
public:
    struct Answer {
        QString path;
        QString filter;
    };

    explicit ScriptedFileDialogService(EventLog& log) : m_log(log) {}

    std::deque<Answer> answers;
    std::vector<QString> proposed;

    QString SaveFileName(QWidget*, const QString& caption, const QString& suggestedPath,
                         const QString&, QString* selectedFilter) override {
        m_log.Add("save-dialog:" + caption.toStdString());
        proposed.push_back(suggestedPath);
        if (answers.empty()) return {};
        const Answer answer = answers.front();
        answers.pop_front();
        if (selectedFilter != nullptr) *selectedFilter = answer.filter;
        return answer.path;
    }

    QString OpenFileName(QWidget*, const QString& caption, const QString& folder,
                         const QString&) override {
        m_log.Add("open-dialog:" + caption.toStdString());
        proposed.push_back(folder);
        if (answers.empty()) return {};
        const Answer answer = answers.front();
        answers.pop_front();
        return answer.path;
    }

    QString FolderName(QWidget*, const QString& caption, const QString& folder) override {
        return OpenFileName(nullptr, caption, folder, {});
    }

private:
    EventLog& m_log;
};

}  // namespace pidterm::test
