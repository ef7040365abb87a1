#include "PidtermApplication.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <clocale>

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
    // Qt has just taken the environment's locale for the C library too (setlocale(LC_ALL, "")),
    // where a decimal comma would make every printf-style figure, in the analysis's notes, the
    // session's rows and the alarms' texts alike, read "0,5" beside the '.' of the rest. The
    // windows format numbers through QLocale, which this leaves as it is.
    std::setlocale(LC_NUMERIC, "C");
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
