#pragma once

#include <string>

namespace pidterm {

/// The program's modal boxes. Texts are UTF-8. Each call returns once the operator has
/// acknowledged the box.
class MessageService {
public:
    virtual ~MessageService() = default;

    /// A box with no icon and one OK button showing `text` under `caption`, both exactly as given.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;

    /// The same box with the error icon; the exception display uses it.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
};

}  // namespace pidterm
