/*
 * Passes an exception's what() text, read as UTF-8, to the message service, which is held by
 * reference and must outlive this object.
 */
#include "ExceptionDisplay.h"

#include <utility>

namespace pidterm {

ExceptionDisplay::ExceptionDisplay(MessageService& messages, QString applicationTitle)
    : m_messages(messages), m_title(std::move(applicationTitle)) {}

void ExceptionDisplay::Show(const std::exception& error) {
    m_messages.ShowError(WithFullStop(QString::fromUtf8(error.what())).toStdString(),
                         m_title.toStdString());
}

QString ExceptionDisplay::WithFullStop(QString message) {
    // back() needs a non-empty string. '5' (code 53) is above '.' (46) and gets a stop; '!' (33)
    // does not.
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        message += u'.';
    }
    return message;
}

}  // namespace pidterm
