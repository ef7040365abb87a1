#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSizeF>
#include <QStringList>

namespace pidterm {

/// Small boxes of text (a frame, a white background, lines of text) drawn once into pictures and
/// kept by what they show, so that a chart redrawn with every sample only copies them: shaping
/// and drawing text anew each time costs more than the rest of the chart.
class TextBoxCache {
public:
    struct Style {
        QFont font;
        QColor frame;
        double padding = 3;
    };

    /// The size a box of `lines` takes at its natural width.
    static QSizeF NaturalSize(const QStringList& lines, const Style& style);

    /// The box of `lines`, `size` large (the lines left aligned and cut at its width), drawn for
    /// `pixelRatio` device pixels per pixel. Keeps at most a few hundred pictures.
    const QPixmap& Box(const QStringList& lines, QSizeF size, const Style& style, qreal pixelRatio);

private:
    // Compared field by field: a key formatted into one string took longer to make than the
    // picture takes to draw.
    struct Key {
        QString text;
        double width, height, pixelRatio;
        QRgb frame;
        QFont font;
        double padding;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept;

    QHash<Key, QPixmap> m_boxes;
};

}  // namespace pidterm
