#include "PidtermApplication.h"

#include <QDir>
#include <QFile>
#include <QIcon>

#include "ApplicationTitle.h"

namespace pidterm {

namespace {

// The icon built into the program: its SVG where Qt draws SVG, else (the Windows build, whose Qt
// has no SVG support) the PNGs drawn from it at build time, one per size.
QIcon BuiltInIcon() {
    const QString svg = QStringLiteral(":/icons/" PIDTERM_APP_ID ".svg");
    if (QFile::exists(svg)) return QIcon(svg);
    QIcon icon;
    const QDir pngs(QStringLiteral(":/icons"), QStringLiteral("*.png"));
    for (const QFileInfo& png : pngs.entryInfoList())
        icon.addFile(png.filePath());
    return icon;
}

}  // namespace

PidtermApplication::PidtermApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The name feeds the X11 window class and the task bar; window titles stay untouched because
    // no display name is set (some platforms append that one to every title).
    setApplicationName(ApplicationTitle(applicationFilePath()));
    setDesktopFileName(QStringLiteral(PIDTERM_APP_ID));
    setWindowIcon(BuiltInIcon());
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
