/*
 * Shows one TuningSession as a summary, a table of suggestions, a plot and a row of actions, all
 * of them redrawn from that session. The constructor builds the widgets first and then fills them;
 * SetSession swaps in a whole new session and fills them again. A slider move is handed to
 * m_resuggestion, and m_poll collects the result on the window's own thread through
 * ShowSuggestedAgain, which replaces the session too. Selecting a row changes only the session's
 * choice, which the Put in the fields button depends on. Whatever replaces the session has to run
 * FillTable, DrawCurves and UpdateActions afterwards, or the widgets show the old one.
 */
#include "TuningWindow.h"

#include <qcustomplot.h>
#include <QClipboard>
#include <QDate>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "TextFileExport.h"

namespace pidterm {

namespace {

const char kExportCaption[] = "Export tuning analysis";

// The measured step in the temperature graph's red, the rules after it.
const QColor kMeasured{255, 0, 0};
// Taken in turn by the suggestion's index, wrapping round: with four colours, a fifth suggestion
// is drawn in the first one again.
const QColor kRuleColours[] = {{0, 0, 255}, {0, 128, 0}, {200, 120, 0}, {128, 0, 160}};

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The time of each sample, counted from zero: 4 samples at a period of 0.5 give 0, 0.5, 1 and 1.5.
QVector<double> Seconds(std::size_t count, double period) {
    QVector<double> x(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        x[static_cast<qsizetype>(i)] = static_cast<double>(i) * period;
    return x;
}

// The time the plot shows: twice the longest settling (or rise) of the measured and predicted
// steps, at least five times the oven's lag and dead time, within what was measured or predicted.
double ShownSpan(const TuningAnalysis& a) {
    double longest = 0;
    double available = static_cast<double>(a.measured.size()) * a.period;
    // A step that never settled or rose has no such time and counts as 0, so it does not lengthen
    // the span.
    const auto take = [&longest](const StepReport& r) {
        longest = std::max({longest, r.settlingTime.value_or(0), r.riseTime.value_or(0)});
    };
    take(a.measuredReport);
    for (const Suggestion& s : a.suggestions) {
        take(s.prediction.report);
        available =
            std::max(available, static_cast<double>(s.prediction.temperature.size()) * a.period);
    }
    const OvenModel& m = a.fit.Chosen().model;
    // With a longest settling of 120, a lag of 30, no second lag and a dead time of 10, this is
    // max(240, 200) = 240; if only 180 was measured or predicted, 180 is shown. When both terms
    // are 0, everything available is shown.
    const double wanted = std::max(2 * longest, 5 * (m.lag + m.secondLag + m.deadTime));
    return wanted > 0 ? std::min(wanted, available) : available;
}

}  // namespace

TuningWindow::TuningWindow(TuningSession session, const Services& services, PutGains putGains,
                           QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_session(std::move(session)),
      m_services(services),
      m_putGains(std::move(putGains)) {
    setObjectName(QStringLiteral("TuningWindow"));
    setWindowTitle(QStringLiteral("Tuning assistant - ") + Text(m_session.Heading()));
    // Closing deletes the window, so it must be created with new, and a pointer kept elsewhere has
    // to notice the deletion, as StepTuning's QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    Heading = new QLabel(Text(m_session.Heading()), this);
    QFont bold = Heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    Heading->setFont(bold);
    layout->addWidget(Heading);
    layout->addWidget(MakeSummary());
    Suggestions = new QTableWidget(this);
    Suggestions->setObjectName(QStringLiteral("Suggestions"));
    layout->addWidget(Suggestions);
    MakePlot();
    layout->addWidget(Plot, 1);
    layout->addWidget(MakeSliderRow());
    layout->addWidget(MakeButtonRow());
    // These three use the table, plot, slider and buttons made above, so they can only run once
    // every Make method has.
    FillTable();
    DrawCurves();
    UpdateActions();
    connect(Suggestions, &QTableWidget::currentCellChanged, this,
            [this](int row) { RowChosen(row); });
    // Well under a frame's time: a suggestion made is shown at once.
    m_poll.setInterval(10);
    // A limit of zero takes a result only if it is ready, so the timer never holds up the event
    // loop.
    connect(&m_poll, &QTimer::timeout, this,
            [this] { ShowSuggestedAgain(std::chrono::milliseconds(0)); });
    resize(900, 820);
}

TuningWindow::~TuningWindow() = default;

QWidget* TuningWindow::MakeSummary() {
    auto* summary = new QWidget(this);
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    const auto box = [this, row](const QString& title, const std::string& text) {
        auto* group = new QGroupBox(title, this);
        auto* inside = new QVBoxLayout(group);
        auto* label = new QLabel(Text(text), group);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        inside->addWidget(label);
        row->addWidget(group, 1);
        return label;
    };
    // Both boxes start empty because ShowSummary writes to both labels and so needs both to exist.
    LawLabel = box(QStringLiteral("The regulator's law"), "");
    ModelLabel = box(QStringLiteral("The oven"), "");
    ShowSummary();
    return summary;
}

void TuningWindow::ShowSummary() {
    const TuningAnalysis& a = m_session.Analysis();
    LawLabel->setText(Text(m_session.HasStep() ? LawText(a) : ""));
    ModelLabel->setText(m_session.Analysing() ? QStringLiteral("Analysing the step\u2026")
                                              : Text(ModelText(a)));
}

void TuningWindow::SetSession(TuningSession session) {
    // A suggestion still being made belongs to the session about to be replaced. Dropping it first
    // keeps its result from overwriting the new session later.
    m_resuggestion.Drop();
    m_poll.stop();
    m_session = std::move(session);
    setWindowTitle(QStringLiteral("Tuning assistant - ") + Text(m_session.Heading()));
    Heading->setText(Text(m_session.Heading()));
    ShowSummary();
    {
        // Without the blocker, setValue would emit valueChanged and ClosedLoopMoved would ask for
        // a new suggestion nobody moved the slider for.
        const QSignalBlocker quiet(ClosedLoopSlider);
        ClosedLoopSlider->setValue(m_session.SliderPosition());
    }
    FillTable();
    DrawCurves();
    UpdateActions();
}

QWidget* TuningWindow::MakeSliderRow() {
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("SIMC closed-loop time:  tight"), strip));
    ClosedLoopSlider = new QSlider(Qt::Horizontal, strip);
    ClosedLoopSlider->setObjectName(QStringLiteral("ClosedLoopSlider"));
    ClosedLoopSlider->setRange(0, TuningSession::kSliderEnd);
    // Set before valueChanged is connected below, so the starting position requests nothing.
    ClosedLoopSlider->setValue(m_session.SliderPosition());
    // SIMC is suggested again where the slider is let go, not at every position it is dragged
    // over: each suggestion runs its predictions (up to most of a second on a slow oven).
    ClosedLoopSlider->setTracking(false);
    row->addWidget(ClosedLoopSlider, 1);
    row->addWidget(new QLabel(QStringLiteral("smooth"), strip));
    ClosedLoopLabel = new QLabel(Text(m_session.ClosedLoopText()), strip);
    // Room for a long text from the start, so the slider does not change width as the label's text
    // does.
    ClosedLoopLabel->setMinimumWidth(ClosedLoopLabel->fontMetrics().horizontalAdvance(
        QStringLiteral("tc = 4.00 L = 240.0 s  ")));
    row->addWidget(ClosedLoopLabel);
    connect(ClosedLoopSlider, &QSlider::valueChanged, this, &TuningWindow::ClosedLoopMoved);
    return strip;
}

QWidget* TuningWindow::MakeButtonRow() {
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    Copy_Button = new QPushButton(QStringLiteral("Copy"), strip);
    Export_Button = new QPushButton(QStringLiteral("Export…"), strip);
    PutInFields_Button = new QPushButton(QStringLiteral("Put in the fields"), strip);
    PutInFields_Button->setToolTip(
        QStringLiteral("Writes the chosen gains into Prop_Gain, Intl_Gain and Deri_Gain; "
                       "SAVE sends them"));
    Close_Button = new QPushButton(QStringLiteral("Close"), strip);
    row->addWidget(Copy_Button);
    row->addWidget(Export_Button);
    row->addWidget(PutInFields_Button);
    row->addStretch(1);
    row->addWidget(Close_Button);
    // A reopened run is not the regulator the panel talks to.
    PutInFields_Button->setVisible(static_cast<bool>(m_putGains));
    connect(Copy_Button, &QPushButton::clicked, this, &TuningWindow::Copy);
    connect(Export_Button, &QPushButton::clicked, this, &TuningWindow::Export);
    connect(PutInFields_Button, &QPushButton::clicked, this, &TuningWindow::PutInFields);
    connect(Close_Button, &QPushButton::clicked, this, &QWidget::close);
    return strip;
}

// Only the measured graph is made here; DrawCurves adds the predicted ones as suggestions call for
// them.
void TuningWindow::MakePlot() {
    Plot = new QCustomPlot(this);
    Plot->setObjectName(QStringLiteral("TuningPlot"));
    Plot->setMinimumHeight(260);
    Plot->xAxis->setLabel(QStringLiteral("Seconds from the set point change"));
    Plot->yAxis->setLabel(QStringLiteral("Temperature"));
    Plot->legend->setVisible(true);
    // Inset 0 is the legend, which QCustomPlot puts in the default axis rect.
    Plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
    m_measured = Plot->addGraph();
    m_measured->setName(QStringLiteral("measured"));
    m_measured->setPen(QPen(kMeasured, 2));
}

void TuningWindow::FillTable() {
    const std::vector<TuningSession::Row> rows = m_session.Rows();
    // Changing the row count or selecting a row can emit currentCellChanged, and RowChosen would
    // then write a choice back into the session while the table is half filled. The session's
    // choice is what counts here; callers run UpdateActions themselves.
    const QSignalBlocker quiet(Suggestions);
    Suggestions->setColumnCount(static_cast<int>(TuningSession::kColumns));
    QStringList headings;
    for (const std::string& heading : TuningSession::kHeadings)
        headings << Text(heading);
    Suggestions->setHorizontalHeaderLabels(headings);
    Suggestions->setRowCount(static_cast<int>(rows.size()));
    Suggestions->verticalHeader()->setVisible(false);
    Suggestions->setSelectionBehavior(QAbstractItemView::SelectRows);
    Suggestions->setSelectionMode(QAbstractItemView::SingleSelection);
    Suggestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The suggestions come first in the rows, so a table row below this count is also the
    // suggestion's index that RowChosen passes on.
    const std::size_t suggestions = m_session.SuggestionCount();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < TuningSession::kColumns; ++c) {
            auto* item = new QTableWidgetItem(Text(rows[r][c]));
            // The measured row is there to compare with, not to choose.
            if (r >= suggestions) item->setFlags(Qt::ItemIsEnabled);
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so refilling
            // leaks nothing.
            Suggestions->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    Suggestions->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Exactly the header, the rows and the frame: a header of 25, four rows of 30 and a frame of 1
    // give 147. It has to follow setRowCount, since length() sums the rows present.
    const int height = Suggestions->horizontalHeader()->height() +
                       Suggestions->verticalHeader()->length() + 2 * Suggestions->frameWidth();
    Suggestions->setFixedHeight(height);
    if (const std::optional<std::size_t> chosen = m_session.ChosenRow())
        Suggestions->selectRow(static_cast<int>(*chosen));
}

void TuningWindow::DrawCurves() {
    const TuningAnalysis& a = m_session.Analysis();
    QVector<double> x, y;
    for (const CurvePoint& point : m_session.MeasuredCurve()) {
        x.push_back(point.seconds);
        y.push_back(point.value);
    }
    // The last argument tells the plot that the times are already ascending, so it does not sort
    // them; points out of order would break the drawing.
    m_measured->setData(x, y, true);
    const std::vector<Suggestion>& suggestions = a.suggestions;
    // Graphs are added but never removed: m_predicted grows to the largest number of suggestions
    // seen, and each graph keeps its colour. With three graphs and two suggestions, the loop below
    // hides the third.
    while (m_predicted.size() < suggestions.size()) {
        const std::size_t i = m_predicted.size();
        QCPGraph* graph = Plot->addGraph();
        graph->setPen(QPen(kRuleColours[i % std::size(kRuleColours)], 1.5));
        m_predicted.push_back(graph);
    }
    for (std::size_t i = 0; i < m_predicted.size(); ++i) {
        QCPGraph* graph = m_predicted[i];
        const bool shown = i < suggestions.size();
        graph->setVisible(shown);
        if (!shown) {
            // Hiding a graph does not take its entry out of the legend. addToLegend below puts it
            // back when the graph is used again, and does nothing if it is already there.
            graph->removeFromLegend();
            continue;
        }
        const std::vector<double>& curve = suggestions[i].prediction.temperature;
        graph->setName(Text(suggestions[i].rule + " (predicted)"));
        graph->addToLegend();
        graph->setData(Seconds(curve.size(), a.period), QVector<double>(curve.begin(), curve.end()),
                       true);
    }
    Plot->rescaleAxes(true);
    // A tenth more height about the middle: 100 to 200 becomes 95 to 205. The y range comes from
    // the whole curves, as the x axis is narrowed only afterwards.
    Plot->yAxis->scaleRange(1.1, Plot->yAxis->range().center());
    // From the change on: the sample before it only leads the measured line in.
    if (a.period > 0) Plot->xAxis->setRange(0, std::max(ShownSpan(a), a.period));
    // Queued, so several redraws asked for in one pass of the event loop are painted once.
    Plot->replot(QCustomPlot::rpQueuedReplot);
}

void TuningWindow::UpdateActions() {
    Copy_Button->setEnabled(!m_session.Analysing());
    Export_Button->setEnabled(!m_session.Analysing());
    ClosedLoopSlider->setEnabled(m_session.CanTune());
    ClosedLoopLabel->setText(Text(m_session.ClosedLoopText()));
    PutInFields_Button->setEnabled(m_session.CanPutInFields());
}

void TuningWindow::ClosedLoopMoved(int position) {
    if (!m_session.CanTune()) return;
    m_resuggestion.Request(m_session, position);
    ClosedLoopLabel->setText(QStringLiteral("Suggesting SIMC again\u2026"));
    m_poll.start();
}

void TuningWindow::ShowSuggestedAgain(std::chrono::milliseconds limit) {
    std::optional<TuningSession> made = m_resuggestion.Take(m_session, limit);
    // Stopped even when nothing was taken, but kept running while a later slider position is still
    // being worked on.
    if (!m_resuggestion.Busy()) m_poll.stop();
    if (!made) return;
    m_session = std::move(*made);
    FillTable();
    DrawCurves();
    UpdateActions();
    // UpdateActions has just written the closed-loop time over the waiting text, so it is put back
    // while another suggestion is due.
    if (m_resuggestion.Busy())
        ClosedLoopLabel->setText(QStringLiteral("Suggesting SIMC again\u2026"));
}

// Loops because one result may be followed by another still under way. The limit covers them all:
// of 1000 ms, if the first takes 400, the next gets 600. False means time ran out with work left;
// a limit of zero gives false at once when busy.
bool TuningWindow::FinishSuggesting(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (m_resuggestion.Busy()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        ShowSuggestedAgain(left);
    }
    return true;
}

void TuningWindow::RowChosen(int row) {
    // The row is -1 when the table has no current cell; the session then keeps its earlier choice.
    if (row >= 0) m_session.ChooseRow(static_cast<std::size_t>(row));
    UpdateActions();
}

void TuningWindow::Copy() {
    if (m_session.Analysing()) return;
    QGuiApplication::clipboard()->setText(Text(m_session.Text()));
}

void TuningWindow::Export() {
    if (m_session.Analysing()) return;
    const QString name =
        QStringLiteral("Tuning assistant %1.txt").arg(QDate::currentDate().toString(Qt::ISODate));
    // The text is passed as a function that reads m_session when it is called, not as a copy made
    // here.
    ExportTextFile(this, m_services.files, m_services.messages, m_services.folder,
                   QLatin1String(kExportCaption), m_services.folder.PathFor(name),
                   QStringLiteral("the tuning analysis"), [this] { return m_session.Text(); });
}

void TuningWindow::PutInFields() {
    // Calling an empty m_putGains would throw, so it is checked here as well as by hiding the
    // button. Without chosen gains nothing is written.
    if (!m_session.CanPutInFields() || !m_putGains) return;
    if (const std::optional<GainTexts> gains = m_session.ChosenGains()) m_putGains(*gains);
}

}  // namespace pidterm
