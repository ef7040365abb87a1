/*
 * Draws the steps compared as curves on one graph above a table of their figures, and exports them
 * as a page or as CSV. The window owns the steps with the curves of both scales, so a change of
 * scale only redraws. A step's index in m_steps ties the parts together: it gives the curve's
 * colour, the table's row and the row of a marked cell, while a position in kColumns gives the
 * column on screen and on the page. Export settles the path and its suffix; ExportTo then chooses
 * the format by that suffix, with PDF and PNG both made from Page.
 */
#include "StepCompareWindow.h"

#include <qcustomplot.h>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ColumnFit.h"
#include "RunsCsv.h"

namespace pidterm {

namespace {

const char kCaption[] = "Export comparison";
// The least a recording's name is narrowed to in the figures, elided after.
constexpr int kLeastNameWidth = 160;

// The table's columns: which step, what gave it, and its figures.
constexpr RunsTable::Column kColumns[] = {RunsTable::File,
                                          RunsTable::Step,
                                          RunsTable::When,
                                          RunsTable::From,
                                          RunsTable::To,
                                          RunsTable::PropGain,
                                          RunsTable::IntlGain,
                                          RunsTable::DeriGain,
                                          RunsTable::Rise,
                                          RunsTable::Overshoot,
                                          RunsTable::OvershootPercent,
                                          RunsTable::Peak,
                                          RunsTable::Settling,
                                          RunsTable::SteadyStateError,
                                          RunsTable::Iae};

// The position in kColumns, which differs from the enum's own value: Overshoot, for one, stands at
// 9. A column not shown gives -1, and a mark at -1 matches no cell in FillFigures, whose columns
// count from 0.
int TableColumn(RunsTable::Column column) {
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        if (kColumns[i] == column) return i;
    return -1;
}

// An overshoot that stayed within the noise is a figure here, the best one: said, not blank.
QString Cell(const RunStep& step, RunsTable::Column column) {
    // Text takes a whole row of the runs' table, so the step is wrapped in one with nothing else
    // filled in.
    const QString text = QString::fromStdString(RunsTable::Text({step, {}, false}, column));
    const bool overshoot = column == RunsTable::Overshoot || column == RunsTable::OvershootPercent;
    // Only a step that was large enough and has a rise time gets the word; for others a blank
    // overshoot stays blank, as there is no figure to praise.
    if (overshoot && text.isEmpty() && !step.tooSmall && step.riseTime)
        return QStringLiteral("none");
    return text;
}

// The best of each marked column as (row, table column).
QSet<std::pair<int, int>> BestCells(const std::vector<ComparedStep>& steps) {
    // Same order as the steps, so the row numbers Best returns are also the table's rows.
    std::vector<RunStep> rows;
    for (const ComparedStep& s : steps)
        rows.push_back(s.step);
    const auto best = StepComparison::Best(rows);
    QSet<std::pair<int, int>> cells;
    const auto& columns = StepComparison::MarkedColumns();
    // best[c] belongs to columns[c] and may hold several rows, each marked: rows 0 and 2 sharing
    // the best overshoot give (0, 9) and (2, 9).
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t row : best[c])
            cells.insert({static_cast<int>(row), TableColumn(columns[c])});
    return cells;
}

}  // namespace

QColor StepCompareWindow::Colour(std::size_t i) {
    static const QColor colours[] = {QColor(0xd6, 0x27, 0x28), QColor(0x1f, 0x77, 0xb4),
                                     QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
                                     QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                     QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
                                     QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf)};
    // The colours repeat after ten steps: step 10 gets the colour of step 0 again.
    return colours[i % std::size(colours)];
}

// Gives for example "a.csv #3: PG 10, IG 2, DG 0". The gains are texts in the step and go in
// unformatted; the step's number tells apart two steps of one recording.
QString StepCompareWindow::Legend(const RunStep& step) {
    return QStringLiteral("%1 #%2: PG %3, IG %4, DG %5")
        .arg(QString::fromStdString(step.file))
        .arg(step.number)
        .arg(QString::fromStdString(step.propGain), QString::fromStdString(step.intlGain),
             QString::fromStdString(step.deriGain));
}

StepCompareWindow::StepCompareWindow(std::vector<ComparedStep> steps, const Services& services,
                                     QWidget* owner)
    : QWidget(owner, Qt::Window), m_steps(std::move(steps)), m_services(services) {
    setObjectName(QStringLiteral("StepCompareWindow"));
    setWindowTitle(QStringLiteral("Compare steps"));
    // Frees the window and its curves on closing, though its owner may live on; nobody may keep a
    // pointer to it past that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(980, 760);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Show:"), this));
    m_scaleBox = new QComboBox(this);
    // The order matters: index 0 is Degrees and 1 is Fraction, both in the handler below and in
    // SetScale.
    m_scaleBox->addItems({QStringLiteral("Degrees"), QStringLiteral("Fraction of the step")});
    bar->addWidget(m_scaleBox);
    bar->addStretch();
    auto* exportButton = new QPushButton(QStringLiteral("Export…"), this);
    exportButton->setObjectName(QStringLiteral("Export"));
    bar->addWidget(exportButton);
    layout->addLayout(bar);
    m_plot = new QCustomPlot(this);
    m_plot->setMinimumHeight(380);
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // The curves are drawn with a pen wider than one pixel, which is slow for long recordings;
    // this gives up some quality at the line joins so that dragging and zooming stay fluent.
    m_plot->setPlottingHint(QCP::phFastPolylines, true);
    m_plot->legend->setVisible(true);
    m_plot->xAxis->setLabel(QStringLiteral("Seconds from the set point change"));
    layout->addWidget(m_plot, 3);
    m_figures = new QTableWidget(this);
    m_figures->setTextElideMode(Qt::ElideMiddle);
    m_figures->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(m_figures, 1);
    // Connected after the entries are in: filling an empty box moves its index to 0, and that
    // signal would reach Draw before there is a plot.
    connect(m_scaleBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        SetScale(index == 0 ? StepComparison::Scale::Degrees : StepComparison::Scale::Fraction);
    });
    connect(exportButton, &QPushButton::clicked, this, &StepCompareWindow::Export);
    Draw();
    FillFigures();
}

void StepCompareWindow::SetScale(StepComparison::Scale scale) {
    m_scale = scale;
    // Called from code, this can change the box's index and so enter SetScale once more; that
    // inner call finds the index already right and goes no deeper. Called by the box itself, it
    // changes nothing.
    m_scaleBox->setCurrentIndex(scale == StepComparison::Scale::Degrees ? 0 : 1);
    Draw();
}

void StepCompareWindow::Draw() {
    // Takes the old curves and their legend entries away; without it each change of scale would
    // add another set on top.
    m_plot->clearGraphs();
    const bool degrees = m_scale == StepComparison::Scale::Degrees;
    m_plot->yAxis->setLabel(degrees ? QStringLiteral("\u00b0C")
                                    : QStringLiteral("Fraction of the step"));
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        const StepComparison::Curve& curve = degrees ? m_steps[i].degrees : m_steps[i].fraction;
        QCPGraph* graph = m_plot->addGraph();
        graph->setPen(QPen(Colour(i), 1.5));
        graph->setName(Legend(m_steps[i].step));
        // The last argument tells the plot that the seconds are already ascending, so it does not
        // sort them; a curve out of order would be drawn wrongly.
        graph->setData(QVector<double>(curve.seconds.begin(), curve.seconds.end()),
                       QVector<double>(curve.values.begin(), curve.values.end()), true);
    }
    // Fits both axes to the new curves, which drops any zoom the user had made: degrees and
    // fractions share no range on the value axis.
    m_plot->rescaleAxes();
    m_plot->replot();
}

void StepCompareWindow::FillFigures() {
    const int columns = static_cast<int>(std::size(kColumns));
    m_figures->setColumnCount(columns);
    m_figures->setRowCount(static_cast<int>(m_steps.size()));
    QStringList headings;
    for (RunsTable::Column column : kColumns)
        headings << QString::fromUtf8(RunsTable::Heading(column));
    m_figures->setHorizontalHeaderLabels(headings);
    m_figures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Worked out once for the whole table, in the same (row, column) positions as the loops below.
    const QSet<std::pair<int, int>> best = BestCells(m_steps);
    for (int r = 0; r < m_figures->rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            auto* item =
                new QTableWidgetItem(Cell(m_steps[static_cast<std::size_t>(r)].step, kColumns[c]));
            if (best.contains({r, c})) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(QColor(0xd8, 0xf0, 0xd0));
                item->setToolTip(QStringLiteral("The best of the steps compared"));
            }
            // The name takes its curve's colour, so the table can be read together with the graph.
            if (c == 0) item->setForeground(Colour(static_cast<std::size_t>(r)));
            // The table takes ownership of the item.
            m_figures->setItem(r, c, item);
        }
    }
    // Only after all cells are filled, since the widths are measured from their texts, bold ones
    // included; FitFigures then starts from these widths.
    m_figures->resizeColumnsToContents();
    FitFigures();
}

// The window as wide as the figures' columns where the screen has room, the recordings' names
// giving way before the figures, as in the runs' window.
void StepCompareWindow::FitFigures() {
    std::vector<int> columns;
    for (int c = 0; c < m_figures->columnCount(); ++c)
        columns.push_back(m_figures->columnWidth(c));
    const QMargins margins = layout()->contentsMargins();
    // Added up from its parts, not taken from the viewport as in the runs' window: this runs in
    // the constructor, before the layout has given the table its real size.
    const int around = margins.left() + margins.right() + 2 * m_figures->frameWidth() +
                       m_figures->verticalHeader()->sizeHint().width() +
                       m_figures->verticalScrollBar()->sizeHint().width();
    const QScreen* screen = this->screen();
    const int room = screen != nullptr ? screen->availableGeometry().width() - 16 : width();
    // The yielding column is 0 because File stands first in kColumns. Columns of 1300 and 60
    // around need 1360; with room for 1264 the window gets 1264, and a name of 300 gives up the 96
    // missing and keeps 204.
    const ColumnFit fit = ColumnFit::Of(columns, around, width(), room, 0, kLeastNameWidth);
    resize(fit.windowWidth, height());
    m_figures->setColumnWidth(0, fit.yieldingWidth);
}

ReportPage StepCompareWindow::Page() const {
    ReportPage page(QStringLiteral("Step comparison"));
    QStringList lines;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        const RunStep& s = m_steps[i].step;
        // Numbered from 1, in the order of the curves. When, from and to go through Cell, so they
        // read the same here as in the table further down the page.
        lines << QStringLiteral(
                     "%1. %2, step %3 at %4 on %5: %6 \u2192 %7 \u00b0C, PG %8, IG %9, DG %10")
                     .arg(i + 1)
                     .arg(QString::fromStdString(s.file))
                     .arg(s.number)
                     .arg(Cell(s, RunsTable::When), QString::fromStdString(s.port),
                          Cell(s, RunsTable::From), Cell(s, RunsTable::To),
                          QString::fromStdString(s.propGain), QString::fromStdString(s.intlGain),
                          QString::fromStdString(s.deriGain));
    }
    page.AddLines(lines);
    // The graph as the window shows it, drawn at twice its pixels for print.
    constexpr int kWidth = 900;
    constexpr int kHeight = 520;
    // Taken from the live plot, so the page shows the scale chosen and the range the user has
    // zoomed to.
    const QPixmap graph = m_plot->toPixmap(kWidth, kHeight, 2.0);
    // The pixmap is captured by value because the page draws it later, after this method has
    // returned. At 520 / 900 of the width it stands 104 mm high on the 180 mm between the page's
    // margins.
    page.AddPicture([graph](QPainter& painter,
                            const QRectF& area) { painter.drawPixmap(area, graph, graph.rect()); },
                    double(kHeight) / kWidth);
    QStringList headings;
    for (RunsTable::Column column : kColumns)
        headings << QString::fromUtf8(RunsTable::Heading(column));
    QList<QStringList> rows;
    for (const ComparedStep& s : m_steps) {
        QStringList cells;
        for (RunsTable::Column column : kColumns)
            cells << Cell(s.step, column);
        rows << cells;
    }
    // The marks fit without conversion, as the headings and cells were built in the order of
    // kColumns too.
    page.AddTable(headings, rows, BestCells(m_steps));
    page.AddLines(
        {QStringLiteral("Marked: the best of each column among these steps. Made by pidterm on %1.")
             .arg(QDate::currentDate().toString(Qt::ISODate))});
    return page;
}

void StepCompareWindow::Export() {
    const QString filters =
        QStringLiteral("PDF page (*.pdf);;PNG image (*.png);;CSV table (*.csv)");
    QString filter;
    const QString suggested = m_services.folder.PathFor(
        QStringLiteral("Step comparison %1.pdf").arg(QDate::currentDate().toString(Qt::ISODate)));
    QString path = m_services.files.SaveFileName(this, QStringLiteral("Export comparison"),
                                                 suggested, filters, &filter);
    // Nothing was chosen: no folder is remembered and no message shown.
    if (path.isEmpty()) return;
    m_services.folder.Remember(path);
    // A suffix typed by the user wins over the filter picked. Without one, "steps" under the PNG
    // filter becomes "steps.png", and a filter that is neither PNG nor CSV gives a PDF.
    if (QFileInfo(path).suffix().isEmpty()) {
        if (filter.contains(QLatin1String("*.png")))
            path += QStringLiteral(".png");
        else if (filter.contains(QLatin1String("*.csv")))
            path += QStringLiteral(".csv");
        else
            path += QStringLiteral(".pdf");
    }
    ExportTo(path);
}

bool StepCompareWindow::ExportTo(const QString& path) {
    // Lower case, so "A.PNG" is an image too. Anything other than csv and png, even an unknown
    // suffix, is written as a PDF at the path as given.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString error;
    if (suffix == QLatin1String("csv")) {
        std::vector<RunsTable::Row> rows;
        for (const ComparedStep& s : m_steps)
            rows.push_back({s.step, {}, false});
        // QSaveFile writes beside the target and replaces it only on commit, so a failed export
        // leaves an earlier file of that name as it was.
        QSaveFile file(path);
        const std::string text = RunsCsv::Text(rows);
        // The steps run in this order and stop at the first that fails, so commit is reached only
        // after the full text was written; a short write counts as a failure.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size()) ||
            !file.commit())
            error = QStringLiteral("Cannot write %1: %2.").arg(path, file.errorString());
    } else if (suffix == QLatin1String("png")) {
        // 1240 pixels over 210 mm come to about 150 dots per inch, and the A4 page to some 1754
        // pixels in height.
        if (!Page().ToImage(1240).save(path, "PNG"))
            error = QStringLiteral("Cannot write %1.").arg(path);
    } else {
        error = Page().WritePdf(path);
    }
    if (error.isEmpty()) return true;
    // The one place where a failure is told, whichever format it came from; the caller only learns
    // that nothing was exported.
    m_services.messages.ShowMessage(error.toStdString(), kCaption);
    return false;
}

}  // namespace pidterm
