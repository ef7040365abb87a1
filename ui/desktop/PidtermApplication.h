#pragma once

#include <QApplication>

#include "ExceptionDisplay.h"

namespace pidterm {

/// The application object. Its name is the application title, every window shows pidterm's icon,
/// and an exception that escapes an event handler is shown by the exception display instead of
/// ending the program.
///
/// Qt's own frames are not built to be unwound (an exception thrown through them skips their
/// clean-ups), so the program's handlers catch their exceptions themselves and hand them to the
/// same display (see TForm1); this is the backstop for any other event code.
class PidtermApplication final : public QApplication {
    Q_OBJECT

public:
    /// `argc` must outlive the application, as QApplication requires.
    PidtermApplication(int& argc, char** argv);

    /// Where escaping exceptions are shown from now on; nullptr lets them travel on.
    void SetExceptionDisplay(ExceptionDisplay* display) { m_display = display; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ExceptionDisplay* m_display = nullptr;
};

}  // namespace pidterm
