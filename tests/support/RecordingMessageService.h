#pragma once

#include <functional>
#include <string>
#include <utility>

#include "MessageService.h"

namespace pidterm::test {

/// Records boxes in a log instead of showing them: "message:TEXT/CAPTION" for a plain box,
/// "error:TEXT/CAPTION" for the exception display's.
class RecordingMessageService final : public MessageService {
public:
    /// Records into any log with Add(std::string); `log` must outlive the service.
    template <typename Log>
    explicit RecordingMessageService(Log& log)
        : m_record([&log](std::string event) { log.Add(std::move(event)); }) {}

    void ShowMessage(const std::string& text, const std::string& caption) override {
        m_record("message:" + text + "/" + caption);
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        m_record("error:" + text + "/" + caption);
    }

private:
    std::function<void(std::string)> m_record;
};

}  // namespace pidterm::test
