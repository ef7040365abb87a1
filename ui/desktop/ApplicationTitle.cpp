/*
 * Keeps what follows the last slash, or the whole path when there is none, since lastIndexOf then
 * gives -1 and mid starts at 0.
 */
#include "ApplicationTitle.h"

#include <QDir>

namespace pidterm {

QString ApplicationTitle(const QString& executablePath) {
    const QString path = QDir::fromNativeSeparators(executablePath);
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype fullStop = name.indexOf(u'.');
    // A name such as ".profile" has its stop at 0 and is cut to nothing.
    if (fullStop >= 0) {
        name.truncate(fullStop);
    }
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1) + name.mid(1).toLower();
}

}  // namespace pidterm
