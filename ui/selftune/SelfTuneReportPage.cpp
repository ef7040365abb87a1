/*
 * Lays a tuning session out as a report page and writes it to disk, as a PDF or as plain text.
 * Both forms take their words from the same ReportOf result; the page adds graphs that are drawn
 * off screen into pixmaps. The order of the Add calls is the order in which the sections are
 * handed to the page, and a section with nothing to show is left out.
 */
#include "SelfTuneReportPage.h"

#include <qcustomplot.h>
#include <QFileInfo>
#include <QSaveFile>

namespace pidterm {

namespace {

QStringList Lines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines)
        out << QString::fromStdString(line);
    return out;
}

void AddTable(ReportPage& page, const SelfTuneReportTable& table) {
    // Headings without a row under them are not put on the page.
    if (table.rows.empty()) return;
    QList<QStringList> rows;
    for (const std::vector<std::string>& row : table.rows)
        rows << Lines(row);
    page.AddTable(Lines(table.headings), rows);
}

// The colours of the tuning assistant's window: the measured step in the temperature graph's
// red, the rules after it.
const QColor kMeasured(200, 0, 0);
// Indexed modulo its length, so a fifth suggestion (index 4) takes the first colour again.
const QColor kRules[] = {QColor(0, 90, 200), QColor(0, 150, 60), QColor(150, 90, 0),
                         QColor(130, 0, 160)};

// Times counted from the first sample: 4 samples with a period of 0.5 give 0, 0.5, 1 and 1.5.
QVector<double> Seconds(std::size_t count, double period) {
    QVector<double> x(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        x[static_cast<qsizetype>(i)] = static_cast<double>(i) * period;
    return x;
}

// The measured step and each suggestion's predicted answer, from the change on.
QPixmap StepGraph(const TuningAnalysis& a, int width, int height) {
    QCustomPlot plot;
    plot.resize(width, height);
    plot.legend->setVisible(true);
    plot.xAxis->setLabel(QStringLiteral("seconds from the change"));
    plot.yAxis->setLabel(QStringLiteral("°C"));
    QCPGraph* measured = plot.addGraph();
    measured->setName(QStringLiteral("measured"));
    measured->setPen(QPen(kMeasured, 2));
    // The last argument tells the plot that the keys already ascend, so it does not sort them.
    measured->setData(Seconds(a.measured.size(), a.period),
                      QVector<double>(a.measured.begin(), a.measured.end()), true);
    for (std::size_t i = 0; i < a.suggestions.size(); ++i) {
        const std::vector<double>& curve = a.suggestions[i].prediction.temperature;
        QCPGraph* graph = plot.addGraph();
        graph->setName(QString::fromStdString(a.suggestions[i].rule + " (predicted)"));
        graph->setPen(QPen(kRules[i % std::size(kRules)], 1.5));
        graph->setData(Seconds(curve.size(), a.period), QVector<double>(curve.begin(), curve.end()),
                       true);
    }
    plot.rescaleAxes(true);
    // Leaves a margin above and below the curves: a range of 20 to 120 is scaled about 70 and
    // becomes 15 to 125.
    plot.yAxis->scaleRange(1.1, plot.yAxis->range().center());
    // The scale of 2 doubles the pixels in each direction, so 900 x 420 is rendered as 1800 x 840
    // and stays sharp when enlarged.
    return plot.toPixmap(width, height, 2.0);
}

// The try's answer as recorded and as predicted, in seconds from its save.
QPixmap TryGraph(const SelfTuneTry& t, const RunSamples& run, int width, int height) {
    QCustomPlot plot;
    plot.resize(width, height);
    plot.legend->setVisible(true);
    plot.xAxis->setLabel(QStringLiteral("seconds from the try's save"));
    plot.yAxis->setLabel(QStringLiteral("°C"));
    // A first sample beyond the run gives 0 here, and the loop below then adds no points.
    const double first = t.firstSample < run.seconds.size() ? run.seconds[t.firstSample] : 0;
    double saved = first;
    // The last save not later than the first sample wins, which relies on the saves being in time
    // order. Saves at 100 and 700 with a first sample at 702 give 700, so the curve starts at 2 s;
    // without such a save it starts at 0.
    for (double save : run.saves)
        if (save <= first) saved = save;
    QVector<double> x, y;
    for (std::size_t k = t.firstSample; k < run.seconds.size(); ++k) {
        x << run.seconds[k] - saved;
        y << run.temperature[k];
    }
    QCPGraph* achieved = plot.addGraph();
    achieved->setName(QStringLiteral("achieved"));
    achieved->setPen(QPen(kMeasured, 2));
    achieved->setData(x, y, true);
    QCPGraph* predicted = plot.addGraph();
    predicted->setName(QString::fromStdString(t.rule + " (predicted)"));
    predicted->setPen(QPen(kRules[0], 1.5));
    predicted->setData(
        Seconds(t.predictedTemperature.size(), t.period),
        QVector<double>(t.predictedTemperature.begin(), t.predictedTemperature.end()), true);
    plot.rescaleAxes(true);
    plot.yAxis->scaleRange(1.1, plot.yAxis->range().center());
    return plot.toPixmap(width, height, 2.0);
}

void AddGraph(ReportPage& page, const QPixmap& graph, double heightPerWidth) {
    // The lambda keeps its own pixmap, so drawing does not depend on the caller's still being
    // there.
    page.AddPicture([graph](QPainter& painter,
                            const QRectF& area) { painter.drawPixmap(area, graph, graph.rect()); },
                    heightPerWidth);
}

}  // namespace

ReportPage SelfTuneReportPage(const SelfTuneSettings& settings, const SelfTuneSummary& summary,
                              const RunSamples* run) {
    const SelfTuneReport report = ReportOf(settings, summary);
    ReportPage page(QString::fromStdString(report.title));
    page.AddLines(Lines(report.settings) + Lines(report.outcome));
    page.AddLines(Lines(report.model) + Lines(report.measured));
    if (summary.analysis && !summary.analysis->measured.empty()) {
        constexpr int kWidth = 900;
        constexpr int kHeight = 420;
        // The same ratio as the pixmap's, 420 / 900, keeps the graph from being stretched.
        AddGraph(page, StepGraph(*summary.analysis, kWidth, kHeight), double(kHeight) / kWidth);
    }
    AddTable(page, report.predicted);
    page.AddLines(Lines(report.gains));
    AddTable(page, report.tries);
    // The emptiness test must precede back(), which is undefined on an empty vector.
    if (run != nullptr && !summary.tries.empty() &&
        !summary.tries.back().predictedTemperature.empty()) {
        constexpr int kWidth = 900;
        constexpr int kHeight = 300;
        AddGraph(page, TryGraph(summary.tries.back(), *run, kWidth, kHeight),
                 double(kHeight) / kWidth);
    }
    page.AddLines(Lines(report.cost));
    return page;
}

QString WriteSelfTuneReport(const QString& path, const SelfTuneSettings& settings,
                            const SelfTuneSummary& summary, const RunSamples* run) {
    // The case of the suffix does not matter: "a.PDF" is a page, while "a.txt" and a bare "a" are
    // text.
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return SelfTuneReportPage(settings, summary, run).WritePdf(path);
    const std::string text = ReportText(ReportOf(settings, summary));
    QSaveFile file(path);
    // A short write counts as a failure, and the target is replaced only by commit(), so a failure
    // leaves an earlier report intact.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit())
        return QStringLiteral("Cannot write %1: %2.").arg(path, file.errorString());
    return {};
}

}  // namespace pidterm
