#pragma once

#include "MessageService.h"

namespace pidterm {

/// The message service of the real program: application-modal QMessageBoxes over the active
/// window, texts shown as plain text so that nothing in them is taken for markup.
class MessageBoxService final : public MessageService {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowError(const std::string& text, const std::string& caption) override;
};

}  // namespace pidterm
