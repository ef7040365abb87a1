#include "PanelFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace pidterm {

QFont PanelFont(int pixelHeight, bool bold) {
    QFont font;
    // Where neither of the drawn-for fonts exists, Arial's metrics (Liberation Sans on Linux)
    // come closest, so the fixed-size captions still fit; a wider system font would clip them.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

}  // namespace pidterm
