#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <Qt>

class QLabel;
class QWidget;

namespace pidterm {

/// What the two graph windows share: a title bar with the system menu and the close box only.
inline constexpr Qt::WindowFlags kGraphWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

inline const QColor kRed{255, 0, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kGreen{0, 128, 0};

/// The window's heading: centred, fixed size, 24 pixels bold.
QLabel* MakeGraphHeading(QWidget* window, const char* objectName, const QString& text,
                         const QRect& geometry);

}  // namespace pidterm
