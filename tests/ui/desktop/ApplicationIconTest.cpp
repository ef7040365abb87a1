// The application's icon is built into the program, so every window shows it even before pidterm
// is installed; drawing it needs Qt's SVG plugins at run time, or, in a build without Qt SVG (the
// Windows one), the PNGs drawn from it at build time.

#include <QApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace pidterm {
namespace {

bool HasVisiblePixels(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

TEST(ApplicationIcon, DrawsAtEverySizeATitleBarMenuOrDockAsksFor) {
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 22, 32, 48, 64, 128, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_TRUE(HasVisiblePixels(image)) << size;
    }
}

}  // namespace
}  // namespace pidterm
