#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace pidterm {

/// One A4 page to hand on, portrait: a title, then blocks in order, each as wide as the page
/// between its margins: lines of text, a picture (a graph drawn at the page's resolution) and
/// tables with cells marked in bold on a light green. Written as a PDF by Qt's own writer, or
/// drawn into an image for a PNG; the same page either way. What does not fit on the page is cut
/// at its foot.
class ReportPage {
public:
    /// Draws into `area` with `painter` (a graph drawn at the page's resolution).
    using Picture = std::function<void(QPainter& painter, const QRectF& area)>;

    explicit ReportPage(QString title);

    void AddLines(const QStringList& lines);
    /// A picture `heightPerWidth` times as high as the page's text is wide.
    void AddPicture(Picture picture, double heightPerWidth);
    /// `marked` holds the (row, column) of the cells to mark.
    void AddTable(const QStringList& headings, const QList<QStringList>& rows,
                  const QSet<std::pair<int, int>>& marked = {});

    /// Writes the page as a PDF at `path`; empty, or why not.
    QString WritePdf(const QString& path) const;
    /// The same PDF in memory, for a writer that must not wait for the disk on this thread.
    QByteArray Pdf() const;
    /// The page as an image `width` pixels wide, on white.
    QImage ToImage(int width) const;

    /// The page's size in millimetres, and its margin.
    static constexpr double kWidthMm = 210;
    static constexpr double kHeightMm = 297;
    static constexpr double kMarginMm = 15;

private:
    struct Block {
        QStringList lines;
        Picture picture;
        double heightPerWidth = 0;
        QStringList headings;
        QList<QStringList> rows;
        QSet<std::pair<int, int>> marked;
    };

    /// Draws the page into `page` (the paper's whole rectangle in device pixels), `dpi` its
    /// resolution.
    void Paint(QPainter& painter, const QRectF& page, double dpi) const;
    double PaintTable(QPainter& painter, const Block& table, const QRectF& area) const;

    QString m_title;
    std::vector<Block> m_blocks;
};

}  // namespace pidterm
