/*
 * Collects a title and a list of blocks (text lines, pictures, tables) and lays them out top to
 * bottom on a single page. The Add methods only store blocks, in the order they will appear.
 * WritePdf, Pdf and ToImage each set up a paint device and hand Paint the page rectangle in device
 * pixels with its resolution, so one layout serves the file, the byte array and the image. Sizes
 * are derived from millimetres, inches or font points, which keeps the proportions alike at
 * different resolutions.
 */
#include "ReportPage.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>

namespace pidterm {

namespace {

constexpr double kMmPerInch = 25.4;
const QColor kMarkColour(0xd8, 0xf0, 0xd0);

QFont Font(double points, bool bold = false) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

ReportPage::ReportPage(QString title) : m_title(std::move(title)) {}

void ReportPage::AddLines(const QStringList& lines) {
    Block block;
    block.lines = lines;
    m_blocks.push_back(std::move(block));
}

void ReportPage::AddPicture(Picture picture, double heightPerWidth) {
    Block block;
    block.picture = std::move(picture);
    block.heightPerWidth = heightPerWidth;
    m_blocks.push_back(std::move(block));
}

// Marks are (row, column) pairs counted from 0, with the headings not counted as a row.
void ReportPage::AddTable(const QStringList& headings, const QList<QStringList>& rows,
                          const QSet<std::pair<int, int>>& marked) {
    Block block;
    block.headings = headings;
    block.rows = rows;
    block.marked = marked;
    m_blocks.push_back(std::move(block));
}

// Returns an empty string on success, otherwise the message to show.
QString ReportPage::WritePdf(const QString& path) const {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // No margins on the writer, because Paint insets the page by kMarginMm itself; margins here
    // would be added to that.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("pidterm"));
    QPainter painter;
    if (!painter.begin(&writer)) return QStringLiteral("Cannot write %1.").arg(path);
    const QRectF page(0, 0, writer.width(), writer.height());
    Paint(painter, page, writer.resolution());
    // Ended explicitly, as this completes the document; the file's size below means nothing before
    // it.
    if (!painter.end()) return QStringLiteral("Cannot write %1.").arg(path);
    // QPdfWriter says nothing of a file it could not open: look.
    if (!QFile::exists(path) || QFile(path).size() == 0)
        return QStringLiteral("Cannot write %1.").arg(path);
    return {};
}

// Same page as WritePdf, written to memory; an empty array means the painter could not begin or
// end.
QByteArray ReportPage::Pdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the painter and then the writer before the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("pidterm"));
        QPainter painter;
        if (!painter.begin(&writer)) return {};
        Paint(painter, QRectF(0, 0, writer.width(), writer.height()), writer.resolution());
        if (!painter.end()) return {};
    }
    return bytes;
}

QImage ReportPage::ToImage(int width) const {
    // The resolution at which the image's width spans the page's width in inches, so lengths and
    // text scale with the width asked for.
    const double dpi = width / (kWidthMm / kMmPerInch);
    const int height = static_cast<int>(width * kHeightMm / kWidthMm);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Points are drawn by the image's resolution, so the text keeps its size on the page.
    const int dotsPerMeter = static_cast<int>(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Paint(painter, QRectF(0, 0, width, height), dpi);
    return image;
}

// Walks the blocks with y as the running top edge in device pixels. The kind of a block is told by
// what it holds: lines first, then a picture, else a table. An empty list of lines therefore falls
// through to PaintTable, which returns 0 without headings, and only the gap is added.
void ReportPage::Paint(QPainter& painter, const QRectF& page, double dpi) const {
    const double margin = kMarginMm / kMmPerInch * dpi;
    const QRectF area = page.adjusted(margin, margin, -margin, -margin);
    // 0.12 inch between blocks, 36 pixels at 300 dpi.
    const double gap = dpi * 0.12;
    double y = area.top();
    painter.setPen(Qt::black);
    painter.setFont(Font(15, true));
    // drawText at a point takes the baseline, so y moves down by the text's height before drawing,
    // here and for each line below.
    y += QFontMetricsF(painter.font(), painter.device()).height();
    painter.drawText(QPointF(area.left(), y), m_title);
    y += gap;
    for (const Block& block : m_blocks) {
        // There is no second page: a block that would start at or below the bottom margin is left
        // out, with those after it.
        if (y >= area.bottom()) break;
        if (!block.lines.isEmpty()) {
            painter.setFont(Font(8));
            const QFontMetricsF metrics(painter.font(), painter.device());
            for (const QString& line : block.lines) {
                y += metrics.height();
                painter.drawText(QPointF(area.left(), y),
                                 metrics.elidedText(line, Qt::ElideRight, area.width()));
            }
        } else if (block.picture) {
            const QRectF picture(area.left(), y, area.width(), area.width() * block.heightPerWidth);
            // The picture's function may change pen, font or transform; the blocks after it count
            // on the black pen and the page's coordinates.
            painter.save();
            block.picture(painter, picture);
            painter.restore();
            y = picture.bottom();
        } else {
            y +=
                PaintTable(painter, block, QRectF(area.left(), y, area.width(), area.bottom() - y));
        }
        y += gap;
    }
}

// Columns as wide as their widest cell, the font made smaller until they fit the width.
double ReportPage::PaintTable(QPainter& painter, const Block& table, const QRectF& area) const {
    const int columns = static_cast<int>(table.headings.size());
    if (columns == 0) return 0;
    double points = 8;
    std::vector<double> widths(static_cast<std::size_t>(columns));
    // Each pass measures every cell anew, so widths match the size the loop ends with. Bold is
    // measured throughout because headings and marked cells are drawn bold. A table 2200 pixels
    // wide at 8 points in an area of 2000 needs about 2062 at 7.5 and 1925 at 7, where it stops.
    // At 4 points it stops whether it fits or not.
    for (;; points -= 0.5) {
        const QFontMetricsF bold(Font(points, true), painter.device());
        double total = 0;
        for (int c = 0; c < columns; ++c) {
            double widest = bold.horizontalAdvance(table.headings[c]);
            for (const QStringList& row : table.rows)
                if (c < row.size()) widest = std::max(widest, bold.horizontalAdvance(row[c]));
            widths[static_cast<std::size_t>(c)] = widest + bold.height() * 0.6;
            total += widths[static_cast<std::size_t>(c)];
        }
        if (total <= area.width() || points <= 4) break;
    }
    const QFontMetricsF metrics(Font(points), painter.device());
    const double rowHeight = metrics.height() * 1.4;
    const double pad = metrics.height() * 0.3;
    double y = area.top();
    // Draws one row at y and moves y below it. Row -1 stands for the headings, which are bold.
    // Cells missing from a short row stay blank, and those beyond the headings are not drawn.
    const auto drawRow = [&](const QStringList& cells, int row) {
        double x = area.left();
        for (int c = 0; c < columns; ++c) {
            const double w = widths[static_cast<std::size_t>(c)];
            const QRectF cell(x, y, w, rowHeight);
            const bool marked = table.marked.contains({row, c});
            if (marked) painter.fillRect(cell, kMarkColour);
            painter.setFont(Font(points, row < 0 || marked));
            if (c < cells.size())
                painter.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 cells[c]);
            x += w;
        }
        // Width 0 is a cosmetic pen, one pixel wide at any resolution. Black is set again
        // afterwards because the next text uses the painter's pen.
        painter.setPen(QPen(Qt::gray, 0));
        painter.drawLine(QPointF(area.left(), y + rowHeight), QPointF(x, y + rowHeight));
        painter.setPen(Qt::black);
        y += rowHeight;
    };
    drawRow(table.headings, -1);
    // Only rows that fit whole are drawn. With rows 28 high in an area of 100, the headings end at
    // 28 and two rows at 56 and 84; a third would reach 112 and is left out.
    for (int r = 0; r < table.rows.size() && y + rowHeight <= area.bottom(); ++r)
        drawRow(table.rows[r], r);
    // The height used, by which Paint moves on to the next block.
    return y - area.top();
}

}  // namespace pidterm
