/*
 * Builds the heading label for a graph window; the window passed in becomes the label's parent, so
 * it deletes the label and callers must not.
 */
#include "GraphWindowStyle.h"

#include <QLabel>

#include "PanelFont.h"

namespace pidterm {

QLabel* MakeGraphHeading(QWidget* window, const char* objectName, const QString& text,
                         const QRect& geometry) {
    auto* heading = new QLabel(text, window);
    heading->setObjectName(QString::fromLatin1(objectName));
    heading->setFont(PanelFont(24, true));
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    heading->setGeometry(geometry);
    return heading;
}

}  // namespace pidterm
