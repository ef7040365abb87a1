/*
 * Lets the operator set up, start and follow one tuning session, and reports on it at the end.
 * Samples come in through Deliver, time through TickSecond and decisions through the buttons; each
 * call that moves the session on goes through IntoSession, which marks it as entered and then has
 * Refresh redraw the window from the session's state. Refresh is also what notices the end and
 * calls Ended once. Ended hands the finished report to a DetachedFileWrite, which ReportWritten
 * polls until it is done or the wait is used up.
 */
#include "SelfTuneWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <thread>

#include "GainText.h"
#include "SelfTuneReportPage.h"

namespace pidterm {

namespace {

const char kCaption[] = "Tuning session";

QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString Optional(const std::optional<double>& value, int decimals, const char* unit) {
    // An absent or non-finite figure shows as "-"; 12.34 with one decimal and " %" shows as "12.3
    // %".
    return value && std::isfinite(*value) ? Number(*value, decimals) + QString::fromUtf8(unit)
                                          : QStringLiteral("-");
}

QTableWidget* MakeTable(const QStringList& headings, QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every heading whole, the last column taking what is left; rows a line of text high.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    return table;
}

// Grows the table when the row is new and otherwise touches only cells whose text differs, so a
// refresh with the same figures changes nothing on screen.
void SetRow(QTableWidget& table, int row, const QStringList& cells) {
    if (table.rowCount() <= row) table.setRowCount(row + 1);
    for (int column = 0; column < cells.size(); ++column) {
        QTableWidgetItem* item = table.item(row, column);
        if (item == nullptr) {
            table.setItem(row, column, new QTableWidgetItem(cells[column]));
        } else if (item->text() != cells[column]) {
            item->setText(cells[column]);
        }
    }
}

// Where the report goes beside a recording: its name with " tuning" and the suffix.
QString Beside(const std::string& recording, const char* suffix) {
    // Only the last suffix is dropped: "oven.day2.csv" becomes "oven.day2 tuning.pdf" in the same
    // folder.
    const QFileInfo file(QString::fromStdString(recording));
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(" tuning.") +
                               QLatin1String(suffix));
}

}  // namespace

// A value without a case here gets an empty title from the return at the end.
QString PhaseTitle(SelfTunePhase phase) {
    switch (phase) {
        case SelfTunePhase::AtRest:
            return QStringLiteral("At rest: waiting for the oven to rest");
        case SelfTunePhase::Step:
            return QStringLiteral("The step: recording the answer until the model is known");
        case SelfTunePhase::Suggest:
            return QStringLiteral("Suggest: accept a row, or decline to restore the values before");
        case SelfTunePhase::Try:
            return QStringLiteral("Try: the gains on the step back, against their prediction");
        case SelfTunePhase::Refine:
            return QStringLiteral("Refine: identified again from the try, trying once more");
        case SelfTunePhase::End:
            return QStringLiteral("Ended");
        case SelfTunePhase::Aborted:
            return QStringLiteral("Stopped");
    }
    return {};
}

SelfTuneWindow::SelfTuneWindow(const Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(services) {
    setWindowTitle(QStringLiteral("Tune the oven"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeSettings());
    layout->addWidget(MakeProgress(), 1);
    m_tick = new QTimer(this);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, &SelfTuneWindow::TickSecond);
    m_reportPoll = new QTimer(this);
    m_reportPoll->setInterval(50);
    connect(m_reportPoll, &QTimer::timeout, this, &SelfTuneWindow::ReportWritten);
    // The feed may announce from inside the panel's tick, where no save may be made: the
    // samples are handed on from the event loop, once for all that came meanwhile.
    m_services.feed.SetPending([this] {
        // Set until Deliver runs, so a burst of announcements posts one call. The call is posted
        // with this window as its receiver, so Qt drops it if the window goes first.
        if (m_deliverQueued) return;
        m_deliverQueued = true;
        QMetaObject::invokeMethod(this, &SelfTuneWindow::Deliver, Qt::QueuedConnection);
    });
    // Both calls read and write the widgets, so they come after MakeSettings and MakeProgress have
    // built them.
    ResetSettings();
    Refresh();
    resize(760, 900);
}

SelfTuneWindow::~SelfTuneWindow() {
    // The callback holds a pointer to this window, so the feed must not keep it any longer than
    // the window lives.
    m_services.feed.SetPending({});
}

QWidget* SelfTuneWindow::MakeSettings() {
    auto* box = new QGroupBox(QStringLiteral("Settings"), this);
    // Refresh finds the box by this name to lock it during a session; a different name here would
    // make that lookup return null.
    box->setObjectName(QStringLiteral("Settings"));
    auto* form = new QFormLayout;
    Working = new QSpinBox(box);
    Working->setSuffix(QStringLiteral(" °C"));
    Step = new QSpinBox(box);
    Step->setSuffix(QStringLiteral(" °C"));
    Highest = new QDoubleSpinBox(box);
    Highest->setDecimals(1);
    Highest->setRange(-50, 2000);
    Highest->setSuffix(QStringLiteral(" °C"));
    Longest = new QSpinBox(box);
    Longest->setRange(1, 24 * 60);
    Longest->setSuffix(QStringLiteral(" min"));
    Goal = new QComboBox(box);
    // The entries must stay in the order of SelfTuneGoal's values, because Chosen casts the index
    // to the enum and ResetSettings casts it back.
    Goal->addItems({QStringLiteral("No overshoot"), QStringLiteral("At most 5 %"),
                    QStringLiteral("Fastest within 10 %")});
    TryGains = new QCheckBox(QStringLiteral("Try the gains at the end"), box);
    GoOn = new QCheckBox(QStringLiteral("Go on with the goal's row without asking"), box);
    form->addRow(QStringLiteral("Working temperature:"), Working);
    form->addRow(QStringLiteral("Step:"), Step);
    form->addRow(QStringLiteral("Highest allowed:"), Highest);
    form->addRow(QStringLiteral("Longest time:"), Longest);
    form->addRow(QStringLiteral("Goal:"), Goal);
    form->addRow(TryGains);
    form->addRow(GoOn);
    Plan = new QLabel(box);
    Plan->setWordWrap(true);
    Problem = new QLabel(box);
    Problem->setWordWrap(true);
    Problem->setStyleSheet(QStringLiteral("color: #b00000"));
    Start_Button = new QPushButton(QStringLiteral("Start"), box);
    auto* column = new QVBoxLayout(box);
    column->addLayout(form);
    column->addWidget(Plan);
    column->addWidget(Problem);
    column->addWidget(Start_Button, 0, Qt::AlignRight);
    const auto changed = [this] { SettingsChanged(); };
    // These two may also move the highest temperature, so they go through StepChanged; the other
    // controls only need the settings checked again. The connections are made last, when the plan,
    // the problem text and the Start button that the handlers write to exist.
    connect(Working, &QSpinBox::valueChanged, this, [this] { StepChanged(); });
    connect(Step, &QSpinBox::valueChanged, this, [this] { StepChanged(); });
    connect(Highest, &QDoubleSpinBox::valueChanged, this, [this] {
        // Only a change from outside the window's own filling counts as typed, and from then on
        // StepChanged leaves the value alone.
        if (!m_filling) m_highestTyped = true;
        SettingsChanged();
    });
    connect(Longest, &QSpinBox::valueChanged, this, changed);
    connect(Goal, &QComboBox::currentIndexChanged, this, changed);
    connect(TryGains, &QCheckBox::toggled, this, changed);
    connect(GoOn, &QCheckBox::toggled, this, changed);
    connect(Start_Button, &QPushButton::clicked, this, &SelfTuneWindow::Start);
    return box;
}

QWidget* SelfTuneWindow::MakeProgress() {
    auto* box = new QGroupBox(QStringLiteral("Session"), this);
    auto* column = new QVBoxLayout(box);
    PhaseText = new QLabel(box);
    PhaseText->setStyleSheet(QStringLiteral("font-weight: bold"));
    RestText = new QLabel(box);
    RestText->setWordWrap(true);
    Estimates =
        MakeTable({QStringLiteral("After"), QStringLiteral("K (°C/count)"), QStringLiteral("T (s)"),
                   QStringLiteral("L (s)"), QStringLiteral("Explains")},
                  box);
    Suggestions = MakeTable(
        {QStringLiteral("Rule"), QStringLiteral("PG"), QStringLiteral("IG"), QStringLiteral("DG"),
         QStringLiteral("Predicted overshoot"), QStringLiteral("Predicted settling")},
        box);
    Accept_Button = new QPushButton(QStringLiteral("Accept"), box);
    Decline_Button = new QPushButton(QStringLiteral("Decline"), box);
    Tries =
        MakeTable({QStringLiteral("Try"), QStringLiteral("Gains"),
                   QStringLiteral("Overshoot (predicted)"), QStringLiteral("Settling (predicted)"),
                   QStringLiteral("IAE (predicted)"), QStringLiteral("Judged")},
                  box);
    SummaryText = new QPlainTextEdit(box);
    SummaryText->setReadOnly(true);
    Stop_Button = new QPushButton(QStringLiteral("Stop the session"), box);
    Export_Button = new QPushButton(QStringLiteral("Export report…"), box);
    column->addWidget(PhaseText);
    column->addWidget(RestText);
    column->addWidget(new QLabel(QStringLiteral("The model converging:"), box));
    column->addWidget(Estimates, 3);
    column->addWidget(new QLabel(QStringLiteral("Suggestions:"), box));
    column->addWidget(Suggestions, 2);
    auto* choice = new QHBoxLayout;
    choice->addStretch();
    choice->addWidget(Accept_Button);
    choice->addWidget(Decline_Button);
    column->addLayout(choice);
    column->addWidget(new QLabel(QStringLiteral("Tries, achieved against predicted:"), box));
    column->addWidget(Tries, 1);
    column->addWidget(SummaryText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Stop_Button);
    buttons->addStretch();
    buttons->addWidget(Export_Button);
    column->addLayout(buttons);
    connect(Accept_Button, &QPushButton::clicked, this, &SelfTuneWindow::AcceptRow);
    connect(Decline_Button, &QPushButton::clicked, this, &SelfTuneWindow::DeclineRows);
    connect(Stop_Button, &QPushButton::clicked, this, &SelfTuneWindow::StopSession);
    connect(Export_Button, &QPushButton::clicked, this, &SelfTuneWindow::ExportReport);
    return box;
}

void SelfTuneWindow::ResetSettings() {
    // A running session's settings stay on show as they were chosen.
    if (Running()) return;
    const std::optional<ParamsRead> inForce = m_services.feed.InForce();
    // The set point is the first of the values in force; when there are none, or it does not read
    // as a number, the defaults are worked out from 0.
    const double setPoint = inForce ? GainTextValue((*inForce)[0]).value_or(0) : 0;
    const SelfTuneSettings defaults =
        DefaultSelfTuneSettings(setPoint, m_services.feed.NoiseBand());
    // Each setter below emits its change signal. Without this flag, setting the working
    // temperature would recompute the highest one, and setting the highest one would mark it as
    // typed. The settings are checked once, after the last setter.
    m_filling = true;
    // The range goes first, because a spin box clamps a value to the range it has at that moment.
    Working->setRange(static_cast<int>(defaults.setPointLeast),
                      static_cast<int>(defaults.setPointMost));
    Working->setValue(static_cast<int>(defaults.working));
    Step->setRange(1, static_cast<int>(defaults.setPointMost));
    Step->setValue(static_cast<int>(defaults.step));
    Highest->setValue(defaults.highest);
    // Seconds become whole minutes, with a fraction cut off: 5400 s shows as 90. Chosen multiplies
    // by 60 on the way back.
    Longest->setValue(static_cast<int>(defaults.longestSeconds / 60));
    Goal->setCurrentIndex(static_cast<int>(defaults.goal));
    TryGains->setChecked(defaults.tryGains);
    GoOn->setChecked(defaults.goOnWithGoalRow);
    m_highestTyped = false;
    m_filling = false;
    SettingsChanged();
}

SelfTuneSettings SelfTuneWindow::Chosen() const {
    // Starting from the defaults keeps any setting that has no control here filled; what the
    // operator can choose is then written over them.
    SelfTuneSettings settings = DefaultSelfTuneSettings(Working->value(), 0);
    settings.working = Working->value();
    settings.step = Step->value();
    settings.highest = Highest->value();
    settings.longestSeconds = 60.0 * Longest->value();
    settings.goal = static_cast<SelfTuneGoal>(Goal->currentIndex());
    settings.tryGains = TryGains->isChecked();
    settings.goOnWithGoalRow = GoOn->isChecked();
    settings.gainRange = m_services.gainRange;
    return settings;
}

// The highest allowed follows the working temperature and the step until the operator types
// one; theirs is never raised for them.
void SelfTuneWindow::StepChanged() {
    // A working temperature of 200 with a step of 10 gives 220. The flag is raised around the
    // write so that it is not taken for the operator's own, which would end the following after
    // the first change.
    if (!m_filling && !m_highestTyped) {
        m_filling = true;
        Highest->setValue(Working->value() + 2.0 * Step->value());
        m_filling = false;
    }
    SettingsChanged();
}

void SelfTuneWindow::SettingsChanged() {
    if (m_filling) return;
    const SelfTuneSettings settings = Chosen();
    Plan->setText(QString::fromStdString(PlanText(settings)));
    // SettingsProblem needs the values in force to check against, so without them the missing
    // connection is itself the problem. An empty text means that the session may start.
    const std::optional<ParamsRead> inForce = m_services.feed.InForce();
    const std::string problem =
        inForce ? SettingsProblem(settings, *inForce) : "Connect to the regulator first.";
    Problem->setText(QString::fromStdString(problem));
    Problem->setVisible(!problem.empty());
    Start_Button->setEnabled(problem.empty() && !Running());
}

bool SelfTuneWindow::Running() const {
    // A finished session is kept so that its results can be shown and exported, so a session that
    // exists is not necessarily running.
    return m_session != nullptr && !m_session->Over();
}

// Runs one call into the session with m_inSession raised. A save inside the call may let other
// events through, and the entry points test the flag to stay out until it returns. Calls must not
// be nested: the inner one would lower the flag while the outer is still at work. Refresh comes
// after the flag is lowered, and it may go on to Ended.
template <typename Call>
void SelfTuneWindow::IntoSession(Call call) {
    m_inSession = true;
    call();
    m_inSession = false;
    Refresh();
}

void SelfTuneWindow::Start() {
    const std::optional<ParamsRead> inForce = m_services.feed.InForce();
    if (Running() || !inForce) return;
    const SelfTuneSettings settings = Chosen();
    // Checked again although the button is disabled on a problem, since the values in force may
    // have changed after the last check.
    if (!SettingsProblem(settings, *inForce).empty()) return;
    m_services.feed.Discard();
    // The session holds a plain pointer to the analyser, so the old session goes before its
    // analyser is replaced, and the new analyser exists before the new session is built.
    m_session.reset();
    m_analyser = std::make_unique<WorkerStepAnalyser>();
    m_session = std::make_unique<SelfTuneSession>(settings, m_services.feed, TuningOptions{},
                                                  m_analyser.get());
    m_ended = false;
    m_shownAnalyses = 0;
    m_written.clear();
    // The poll is stopped before the writer is dropped, because ReportWritten uses the writer
    // without testing for null.
    m_reportPoll->stop();
    m_reportWrite.reset();  // an earlier report's writer goes on alone
    // ShowEstimates takes the row count as the number of estimates already shown, so rows left
    // from an earlier session would hide the first ones of this session.
    Estimates->setRowCount(0);
    Suggestions->setRowCount(0);
    Tries->setRowCount(0);
    SummaryText->clear();
    IntoSession([this, &inForce] {
        // The session is given its starting values and time before sampling starts.
        m_session->Begin(*inForce, m_services.feed.Now());
        m_services.feed.StartSampling();
    });
    m_tick->start();
}

void SelfTuneWindow::Deliver() {
    // Lowered before anything else, so that samples announced during the delivery below can queue
    // another call.
    m_deliverQueued = false;
    if (m_inSession) {
        // A queued call can run while the session is still busy inside the loop below. It only
        // leaves a note, and the loop then delivers once more.
        m_deliverAgain = true;
        return;
    }
    if (!Running()) {
        m_services.feed.Discard();
        return;
    }
    do {
        m_deliverAgain = false;
        // A delivery can end the session, so the loop tests Running() again before it repeats.
        IntoSession([this] { m_services.feed.Deliver(*m_session); });
    } while (m_deliverAgain && Running());
}

void SelfTuneWindow::TickSecond() {
    // A tick that falls inside another session call is dropped, not queued; the next one passes
    // the feed's time at that moment.
    if (m_inSession || !Running()) return;
    IntoSession([this] { m_session->Tick(m_services.feed.Now()); });
}

void SelfTuneWindow::StopSession() {
    if (m_inSession || !Running()) return;
    IntoSession([this] { m_session->Stop(SelfTuneStop::Operator); });
}

void SelfTuneWindow::StopForExit() {
    // If the session is over after this call, its Refresh has already run Ended, so the report's
    // writer exists by the time the loop below looks for it.
    if (!m_inSession && Running()) IntoSession([this] { m_session->Stop(SelfTuneStop::Exit); });
    // The program ends next: its report is given what is left of kReportWaitMs to reach the disk.
    while (m_reportWrite != nullptr) {
        // The poll timer cannot fire while this thread sleeps, so ReportWritten is called by hand
        // after each interval. It drops the writer when the files are done or the limit is
        // reached, which ends the loop. Time already waited before the exit counts towards the
        // same limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_reportPoll->interval()));
        ReportWritten();
    }
}

void SelfTuneWindow::AcceptRow() {
    if (m_inSession || !Running() || m_session->Phase() != SelfTunePhase::Suggest) return;
    const int selected = Suggestions->currentRow();
    // With no row selected, the goal's row is taken. The table's row number serves as the
    // suggestion's index, so the rows must stay in the order in which ShowSuggestions adds them.
    const std::size_t row =
        selected >= 0 ? static_cast<std::size_t>(selected) : m_session->GoalRow();
    std::string why;
    bool accepted = false;
    IntoSession([&] { accepted = m_session->Accept(row, &why); });
    // Shown after IntoSession has returned, so the session is not marked as entered for as long as
    // the message stands open.
    if (!accepted && !why.empty()) m_services.messages.ShowMessage(why, kCaption);
}

void SelfTuneWindow::DeclineRows() {
    if (m_inSession || !Running()) return;
    IntoSession([this] { m_session->Decline(); });
}

void SelfTuneWindow::closeEvent(QCloseEvent* event) {
    // A close that comes while a save runs waits for it: the session is never entered twice.
    if (m_inSession) {
        event->ignore();
        // The zero timer repeats the close on a later turn of the event loop, and again after
        // that, until the session call has returned.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (Running()) IntoSession([this] { m_session->Stop(SelfTuneStop::WindowClosed); });
    // Only the session's tick stops here. The report's poll runs on, so its outcome is still
    // collected while the window object exists.
    m_tick->stop();
    QWidget::closeEvent(event);
}

// Brings every control in line with the session's state. It runs after each session call and once
// from the constructor, so it must cope with no session, a running one and a finished one, and
// with being repeated when nothing has changed.
void SelfTuneWindow::Refresh() {
    const bool running = Running();
    // Disabling the box disables all its controls, Start included, so the settings cannot change
    // under a running session.
    findChild<QGroupBox*>(QStringLiteral("Settings"))->setEnabled(!running);
    Stop_Button->setEnabled(running);
    // At rest nothing has been done that a report could show.
    Export_Button->setEnabled(m_session != nullptr && m_session->Phase() != SelfTunePhase::AtRest);
    // Start depends on there being no session running, so it is worked out again once one has
    // ended.
    if (!running) SettingsChanged();
    if (m_session == nullptr) {
        PhaseText->setText(QStringLiteral("Not started"));
        RestText->clear();
        Accept_Button->setEnabled(false);
        Decline_Button->setEnabled(false);
        return;
    }
    const SelfTunePhase phase = m_session->Phase();
    const QString title =
        phase == SelfTunePhase::Suggest && m_session->Preparing()
            ? QStringLiteral("Suggest: the row taken is being predicted, then saved for its try")
            : PhaseTitle(phase);
    if (PhaseText->text() != title) PhaseText->setText(title);
    if (phase == SelfTunePhase::AtRest) {
        const Steadiness& r = m_session->Rest();
        RestText->setText(QStringLiteral("Steadiness over %1 of %2 s: mean %3 °C (within %4 of "
                                         "the working temperature), drift %5 (under %6), spread "
                                         "%7 (under %8)")
                              .arg(Number(r.covered, 0), Number(r.window, 0), Number(r.mean, 2),
                                   Number(r.offsetLimit, 2), Number(r.drift, 2),
                                   Number(r.driftLimit, 2), Number(r.spread, 2),
                                   Number(r.spreadLimit, 2)));
    } else if (phase != m_shownPhase) {
        // The steadiness text belongs to the rest phase alone and is cleared once, on the first
        // refresh after the phase changes.
        RestText->clear();
    }
    m_shownPhase = phase;
    ShowEstimates();
    // The table is rebuilt only for a new analysis. Rebuilding it at every refresh would put the
    // selection back on the goal's row and lose the operator's choice.
    if (m_session->AnalysesGiven() != m_shownAnalyses) ShowSuggestions();
    // A row taken is predicted on the worker before its save: no second one meanwhile.
    Accept_Button->setEnabled(phase == SelfTunePhase::Suggest && !m_session->Preparing());
    Decline_Button->setEnabled(phase == SelfTunePhase::Suggest);
    // Rows are rewritten while a try is under way, when the number of tries differs from the rows
    // shown, and at the end, so that the last verdict is not missed.
    if (phase == SelfTunePhase::Try || phase == SelfTunePhase::Refine ||
        Tries->rowCount() != static_cast<int>(m_session->Tries().size()) || m_session->Over())
        ShowTries();
    // Ended raises m_ended first, and only Start lowers it, so later refreshes of a finished
    // session do not write the report again.
    if (m_session->Over() && !m_ended) Ended();
}

// New estimates are added below the ones shown; the rows shown never change.
void SelfTuneWindow::ShowEstimates() {
    const std::vector<ModelEstimate>& estimates = m_session->Estimates();
    // With 3 rows shown and 5 estimates, only indexes 3 and 4 are added.
    const int shown = Estimates->rowCount();
    for (std::size_t i = static_cast<std::size_t>(shown); i < estimates.size(); ++i) {
        const ModelEstimate& e = estimates[i];
        SetRow(*Estimates, static_cast<int>(i),
               {Number(e.seconds, 0) + QStringLiteral(" s"), Number(e.gain, 4), Number(e.lag, 1),
                Number(e.deadTime, 1), e.explains ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    // Scrolls only when rows were added, so an operator looking back at earlier estimates is not
    // pulled down by other refreshes.
    if (static_cast<int>(estimates.size()) > shown) Estimates->scrollToBottom();
}

void SelfTuneWindow::ShowSuggestions() {
    // Noted even when there is no analysis to show, so that Refresh does not come back here until
    // the count changes.
    m_shownAnalyses = m_session->AnalysesGiven();
    const TuningAnalysis* shown = m_session->Analysis();
    Suggestions->setRowCount(0);
    if (shown == nullptr) return;
    const std::vector<Suggestion>& rows = shown->suggestions;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Suggestion& s = rows[i];
        SetRow(*Suggestions, static_cast<int>(i),
               {QString::fromStdString(s.rule), QString::fromStdString(s.propGain),
                QString::fromStdString(s.intlGain), QString::fromStdString(s.deriGain),
                Optional(s.prediction.report.overshootPercent, 1, " %"),
                Optional(s.prediction.report.settlingTime, 0, " s")});
    }
    // The goal's row is selected beforehand, so Accept without another choice takes it; an index
    // beyond the rows selects nothing.
    if (m_session->GoalRow() < rows.size())
        Suggestions->selectRow(static_cast<int>(m_session->GoalRow()));
}

void SelfTuneWindow::ShowTries() {
    const std::vector<SelfTuneTry>& tries = m_session->Tries();
    for (std::size_t i = 0; i < tries.size(); ++i) {
        const SelfTuneTry& t = tries[i];
        // Puts the prediction in brackets after the achieved figure, as in "4.2 % (3.8 %)"; before
        // the achieved one is known it reads "- (3.8 %)".
        const auto both = [](const std::optional<double>& achieved,
                             const std::optional<double>& predicted, int decimals,
                             const char* unit) {
            return Optional(achieved, decimals, unit) + QStringLiteral(" (") +
                   Optional(predicted, decimals, unit) + QStringLiteral(")");
        };
        // The verdict tests done before met, so an unfinished try reads "running" whatever its met
        // flag holds, and the reason for a miss shows only after the end.
        SetRow(*Tries, static_cast<int>(i),
               {QString::number(i + 1),
                QString::fromStdString(t.rule + " " + t.propGain + "/" + t.intlGain + "/" +
                                       t.deriGain),
                both(t.achieved.overshootPercent, t.predicted.overshootPercent, 1, " %"),
                both(t.achieved.settlingTime, t.predicted.settlingTime, 0, " s"),
                both(t.achievedIae, t.predictedIae, 0, ""),
                !t.done ? QStringLiteral("running")
                : t.met ? QStringLiteral("met")
                        : QStringLiteral("missed: ") + QString::fromStdString(t.miss)});
    }
}

// The summary, and the report beside the run's recording, once. The page is made here; the
// disk takes it on a thread of its own, waited for at most kReportWaitMs.
void SelfTuneWindow::Ended() {
    m_ended = true;
    m_tick->stop();
    const SelfTuneSummary& summary = m_session->Summary();
    m_summary = QString::fromStdString(summary.text);
    // The service may be left unset; that counts the same as no recording, and the session then
    // ends with its summary alone.
    const std::string recording =
        m_services.recordingPath ? m_services.recordingPath() : std::string();
    if (recording.empty()) {
        m_summary += QStringLiteral("\nNo run is recorded: the report was not written beside it.");
        SummaryText->setPlainText(m_summary);
        return;
    }
    const SelfTuneSettings& settings = m_session->Settings();
    // Both files are turned into bytes before the thread starts. The page draws with pixmaps and
    // plot widgets, which Qt allows only on the GUI thread, so the writer gets finished bytes and
    // never touches the session.
    m_reportWrite = std::make_unique<DetachedFileWrite>(std::vector<DetachedFileWrite::File>{
        {Beside(recording, "pdf"), SelfTuneReportPage(settings, summary, &m_session->Run()).Pdf()},
        {Beside(recording, "txt"),
         QByteArray::fromStdString(ReportText(ReportOf(settings, summary)))}});
    m_reportWaited = 0;
    SummaryText->setPlainText(m_summary +
                              QStringLiteral("\nWriting the report beside the recording…"));
    m_reportPoll->start();
}

void SelfTuneWindow::ReportWritten() {
    // Waiting is counted in poll intervals, not read from a clock: at 50 ms each, 20 calls make
    // one second. Each caller must therefore let one interval pass before the call.
    m_reportWaited += m_reportPoll->interval();
    if (!m_reportWrite->Done()) {
        if (m_reportWaited < kReportWaitMs) return;
        m_reportPoll->stop();
        m_reportWrite.reset();  // its thread goes on alone
        SummaryText->setPlainText(
            m_summary + QStringLiteral("\nThe disk has not taken the report in %1 s: it may be "
                                       "written later, or not at all.")
                            .arg(kReportWaitMs / 1000));
        return;
    }
    m_reportPoll->stop();
    // Both lists are copied out before the writer is dropped. The poll is stopped and the writer
    // gone before any message is shown, so a message that runs the event loop cannot bring this
    // method in again for the same report.
    m_written = m_reportWrite->Written();
    const QStringList errors = m_reportWrite->Errors();
    m_reportWrite.reset();
    for (const QString& path : m_written)
        m_summary += QStringLiteral("\nReport: ") + QDir::toNativeSeparators(path);
    SummaryText->setPlainText(m_summary);
    for (const QString& error : errors)
        m_services.messages.ShowMessage(error.toStdString(), kCaption);
}

void SelfTuneWindow::ExportReport() {
    if (m_session == nullptr) return;
    QString filter;
    const QString suggested = m_services.folder.PathFor(QStringLiteral("Tuning session.pdf"));
    QString path =
        m_services.files.SaveFileName(this, QStringLiteral("Export report"), suggested,
                                      QStringLiteral("PDF page (*.pdf);;Text (*.txt)"), &filter);
    // An empty path means that no file was chosen, so nothing is remembered or written.
    if (path.isEmpty()) return;
    m_services.folder.Remember(path);
    // A name without a suffix takes the one of the chosen filter: "oven" with the text filter
    // becomes "oven.txt". This matters because WriteSelfTuneReport picks the format by suffix; a
    // name such as "oven.dat" is kept and gets the text.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.contains(QLatin1String("*.txt")) ? QStringLiteral(".txt")
                                                        : QStringLiteral(".pdf");
    // Uses the session as it stands, so an export during a run holds what is known so far. It is
    // written on this thread, and the error is at hand as soon as the call returns.
    const QString error =
        WriteSelfTuneReport(path, m_session->Settings(), m_session->Summary(), &m_session->Run());
    if (!error.isEmpty()) m_services.messages.ShowMessage(error.toStdString(), kCaption);
}

}  // namespace pidterm
