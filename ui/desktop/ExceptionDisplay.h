#pragma once

#include <QString>
#include <exception>

#include "MessageService.h"

namespace pidterm {

/// Shows an exception that no handler dealt with: an error box with the exception's message and
/// the application's title as caption. The program goes on afterwards.
class ExceptionDisplay {
public:
    ExceptionDisplay(MessageService& messages, QString applicationTitle);

    /// Shows `error`'s message, completed by WithFullStop, and returns once it is acknowledged.
    void Show(const std::exception& error);

    /// `message` with a full stop added when its last character's code is above the full stop's
    /// (a letter or a digit, say); a message ending in ")" or "." is left as it is.
    static QString WithFullStop(QString message);

private:
    MessageService& m_messages;
    QString m_title;
};

}  // namespace pidterm
