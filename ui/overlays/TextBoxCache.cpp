/*
 * Draws framed text boxes into pixmaps and returns the stored picture when text, size, style and
 * pixel ratio all match. Box draws at the size it is given, which need not be the one NaturalSize
 * measures.
 */
#include "TextBoxCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace pidterm {

namespace {

constexpr qsizetype kKept = 256;

}  // namespace

// Pixel ratio, font and padding are left out: keys differing only in those share a hash and are
// told apart by operator==.
size_t qHash(const TextBoxCache::Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.text, key.width, key.height, key.frame);
}

QSizeF TextBoxCache::NaturalSize(const QStringList& lines, const Style& style) {
    const QFontMetricsF metrics(style.font);
    double width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return {std::ceil(width + 2 * style.padding), std::ceil(lines.size() * metrics.height() + 2)};
}

// The reference points into the hash, so it holds only until the next call that adds a picture;
// copy the pixmap to keep it longer.
const QPixmap& TextBoxCache::Box(const QStringList& lines, QSizeF size, const Style& style,
                                 qreal pixelRatio) {
    Key key{lines.size() == 1 ? lines.front() : lines.join(QLatin1Char('\n')),
            size.width(),
            size.height(),
            pixelRatio,
            style.frame.rgba(),
            style.font,
            style.padding};
    const auto found = m_boxes.constFind(key);
    if (found != m_boxes.constEnd()) return *found;
    if (m_boxes.size() >= kKept) m_boxes.clear();  // old labels of a view long gone

    // Sized in device pixels but painted in logical ones: 50 by 20 at ratio 2 makes a 100 by 40
    // picture.
    QPixmap picture((size * pixelRatio).toSize());
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // The half-pixel inset keeps the one-pixel frame inside the picture's edges.
    const QRectF box(QPointF(0.5, 0.5), size - QSizeF(1, 1));
    painter.setPen(QPen(style.frame, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    painter.setFont(style.font);
    painter.setPen(QColor(35, 35, 35));
    const QFontMetricsF metrics(style.font);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF line(style.padding, 1 + static_cast<double>(i) * metrics.height(),
                          size.width() - 2 * style.padding, metrics.height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
    painter.end();
    return *m_boxes.insert(key, picture);
}

}  // namespace pidterm
