#pragma once

#include <QString>

namespace pidterm {

/// The program's modal boxes. Each call returns once the operator has acknowledged the box.
class MessageService {
public:
    virtual ~MessageService() = default;

    /// A box with no icon and one OK button showing `text` under `caption`, both exactly as given.
    virtual void ShowMessage(const QString& text, const QString& caption) = 0;

    /// The same box with the error icon; the exception display uses it.
    virtual void ShowError(const QString& text, const QString& caption) = 0;
};

}  // namespace pidterm
