#pragma once

#include <QString>

namespace pidterm {

/// The application's title, derived from the executable's path: the file name without its
/// folders, cut at its first full stop, with every character after the first in lower case and
/// the first kept as it is ("/usr/bin/PIDTERM.EXE" gives "Pidterm"). It captions the exception
/// display and names the task bar entry.
QString ApplicationTitle(const QString& executablePath);

}  // namespace pidterm
