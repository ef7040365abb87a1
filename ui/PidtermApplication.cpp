#include "PidtermApplication.h"

#include <QIcon>

#include "ApplicationTitle.h"

namespace pidterm {

PidtermApplication::PidtermApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The name feeds the X11 window class and the task bar; window titles stay untouched because
    // no display name is set (some platforms append that one to every title).
    setApplicationName(ApplicationTitle(applicationFilePath()));
    setDesktopFileName(QStringLiteral(PIDTERM_APP_ID));
    setWindowIcon(QIcon(QStringLiteral(":/icons/" PIDTERM_APP_ID ".svg")));
}

bool PidtermApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (m_display == nullptr) {
            throw;
        }
        m_display->Show(error);
        return false;
    }
}

}  // namespace pidterm
