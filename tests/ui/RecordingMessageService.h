#pragma once

#include "EventLog.h"
#include "MessageService.h"

namespace pidterm::test {

/// Records boxes in the shared log instead of showing them: "message:TEXT/CAPTION" for a plain
/// box, "error:TEXT/CAPTION" for the exception display's.
class RecordingMessageService final : public MessageService {
public:
    explicit RecordingMessageService(EventLog& log) : m_log(log) {}

    void ShowMessage(const QString& text, const QString& caption) override {
        m_log.Add("message:" + text.toStdString() + "/" + caption.toStdString());
    }
    void ShowError(const QString& text, const QString& caption) override {
        m_log.Add("error:" + text.toStdString() + "/" + caption.toStdString());
    }

private:
    EventLog& m_log;
};

}  // namespace pidterm::test
