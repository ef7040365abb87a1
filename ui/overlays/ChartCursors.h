#pragma once

#include <qcustomplot.h>
#include <QPixmap>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "CursorStats.h"
#include "SampleTimes.h"
#include "SeriesSums.h"

namespace pidterm {

class GraphChart;

/// Two vertical cursors, A and B, on a chart, each on a sample, and a box in the plot's bottom
/// right corner with what lies between them: the number of samples, the real time from A to B
/// (a pause included), and per series the values at A and B, their difference, the slope per
/// minute, the least, greatest and mean value. Its "Copy" button, or Ctrl+C on the chart, puts
/// the same as text on the clipboard.
///
/// A cursor is dragged with the left button (pressed within a few pixels of its line) and moved
/// by one sample with the left and right arrow keys (the one dragged last, A at first). The
/// figures take O(log N) per series: the sums beside each store follow it as points come.
class ChartCursors final : public QCPAbstractItem {
    Q_OBJECT

public:
    enum class Cursor { A, B };

    /// Adds hidden cursors to `chart`, which owns them; `names` name its series in the box, in
    /// the order of GraphChart::Series(). `times` must outlive the cursors.
    ChartCursors(GraphChart& chart, QStringList names, const SampleTimes& times);

    /// Shows the cursors, at a third and two thirds of the visible samples when they were hidden,
    /// or hides them with their box.
    void SetShown(bool shown);
    bool Shown() const { return m_shown; }

    /// The sample a cursor is on; kept within the samples there are.
    std::size_t At(Cursor cursor) const;
    /// Puts a cursor on the sample nearest `x`, and makes it the one the keys move.
    void PlaceAt(Cursor cursor, double x);
    /// Moves the cursor the keys move by `samples`, within the samples there are.
    void Step(long samples);

    /// The figures between the cursors; nothing without samples.
    std::optional<CursorStats> Measure();
    /// The figures as the clipboard takes them; empty without samples.
    QString Text();
    /// Puts Text() on the clipboard.
    void Copy();

    /// The box's text as shown (html), for tests.
    QString BoxText() const;
    /// Where the box and its "Copy" button were drawn last, in the chart's pixels; empty while
    /// the cursors are hidden.
    QRectF BoxRect() const;
    QRectF CopyButtonRect() const;

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::size_t SampleCount() const;
    std::size_t NearestSample(double x) const;
    std::optional<Cursor> CursorNear(QPoint pixel) const;
    bool MouseEvent(QEvent* event);
    bool KeyEvent(QEvent* event);
    bool BoxEvent(QEvent* event);
    void UpdateBox(qreal pixelRatio);
    void MakeBoxPicture(qreal pixelRatio);
    QRectF PlaceBox(const QRect& plot) const;
    void DrawCursors(QCPPainter* painter, const QRect& plot);

    GraphChart& m_chart;
    QStringList m_names;
    const SampleTimes& m_times;
    std::vector<SeriesSums> m_sums;
    std::size_t m_a = 0;
    std::size_t m_b = 0;
    Cursor m_active = Cursor::A;
    std::optional<Cursor> m_dragged;
    bool m_shown = false;
    QString m_boxText;                         // as html
    std::vector<std::uint64_t> m_measuredFor;  // the cursors and stores the box was made for
    QPixmap m_boxPicture;
    QRectF m_boxRect;
    QRectF m_copyRect;  // within the box
    bool m_copyEnabled = false;
    QStaticText m_letterA{QStringLiteral("A")};
    QStaticText m_letterB{QStringLiteral("B")};
};

}  // namespace pidterm
