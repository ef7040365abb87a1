/*
 * Shows the steps of a folder's recordings in a filtered, sorted table and puts chosen ones side
 * by side. ScanFolder replaces the scan job; the job's signals, delivered on the window's thread,
 * move what was found into the model, and ScanFinished fits the columns and reports the outcome.
 * Compare reads the chosen recordings again on another thread and hands their aligned curves to a
 * StepCompareWindow. Events are still handled during that reading, so m_comparing keeps a second
 * comparison from starting, and the work uses copies rather than the window's members.
 */
#include "RunsWindow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <thread>

#include "ColumnFit.h"
#include "RecordingActions.h"
#include "RecordingSteps.h"
#include "RecordingWindows.h"
#include "RunsModel.h"
#include "RunsScanJob.h"
#include "StepCompareWindow.h"
#include "ThreadedWork.h"

namespace pidterm {

namespace {

const char kCaption[] = "Runs";
const char kCompareCaption[] = "Compare steps";
// The least a recording's name is narrowed to: its date and time stay legible, elided after.
constexpr int kLeastNameWidth = 160;

}  // namespace

RunsWindow::RunsWindow(QString folder, Services services, QWidget* owner)
    : QWidget(owner, Qt::Window), m_services(std::move(services)) {
    setObjectName(QStringLiteral("RunsWindow"));
    setWindowTitle(QStringLiteral("Runs"));
    resize(1180, 620);
    auto* layout = new QVBoxLayout(this);

    auto* folderBar = new QHBoxLayout;
    m_folderLabel = new QLabel(this);
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderBar->addWidget(m_folderLabel, 1);
    auto* choose = new QPushButton(QStringLiteral("Folder…"), this);
    auto* rescan = new QPushButton(QStringLiteral("Scan again"), this);
    folderBar->addWidget(choose);
    folderBar->addWidget(rescan);
    layout->addLayout(folderBar);

    auto* filterBar = new QHBoxLayout;
    filterBar->addWidget(new QLabel(QStringLiteral("Set point:"), this));
    m_setPoint = new QLineEdit(this);
    m_setPoint->setPlaceholderText(QStringLiteral("any"));
    m_setPoint->setMaximumWidth(80);
    filterBar->addWidget(m_setPoint);
    filterBar->addWidget(new QLabel(QStringLiteral("Text:"), this));
    m_text = new QLineEdit(this);
    m_text->setPlaceholderText(QStringLiteral("recording, port, gains…"));
    filterBar->addWidget(m_text, 1);
    m_compare = new QPushButton(QStringLiteral("Compare"), this);
    m_compare->setEnabled(false);
    m_compare->setToolTip(QStringLiteral("Select two or more steps"));
    filterBar->addWidget(m_compare);
    layout->addLayout(filterBar);

    m_model = new RunsModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(0, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    auto* statusBar = new QHBoxLayout;
    m_status = new QLabel(this);
    statusBar->addWidget(m_status, 1);
    m_progress = new QProgressBar(this);
    m_progress->setMaximumWidth(300);
    statusBar->addWidget(m_progress);
    layout->addLayout(statusBar);

    connect(choose, &QPushButton::clicked, this, &RunsWindow::ChooseFolder);
    connect(rescan, &QPushButton::clicked, this, &RunsWindow::Rescan);
    connect(m_setPoint, &QLineEdit::textChanged, this, &RunsWindow::FilterChanged);
    connect(m_text, &QLineEdit::textChanged, this, &RunsWindow::FilterChanged);
    connect(m_compare, &QPushButton::clicked, this, &RunsWindow::CompareSelected);
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { OpenRow(index.row()); });
    // A model reset drops the selection without selectionChanged being emitted, so the Compare
    // button has to follow this signal as well.
    connect(m_model, &QAbstractItemModel::modelReset, this, &RunsWindow::SelectionChanged);
    // The selection model is made by setModel, so this connection has to come after it, and would
    // have to be made again if another model were set.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RunsWindow::SelectionChanged);
    // Last, because it writes to the label, model, progress bar and status created above.
    ScanFolder(folder);
}

// Defined here, where RunsScanJob is a complete type: the header only declares it, and the
// unique_ptr needs its destructor.
RunsWindow::~RunsWindow() = default;

// The job counts as running from its construction and stops just before it signals Finished, so
// this is already false inside ScanFinished.
bool RunsWindow::Scanning() const {
    return m_job != nullptr && m_job->Running();
}

void RunsWindow::ScanFolder(const QString& folder) {
    // The old job goes before the model is cleared: its queued calls are dropped with it, so no
    // recording of the former folder can land in the new list. This may hold the window up to
    // RunsScanJob::kStopWaitMs while a file is still being read.
    m_job.reset();
    m_folder = folder;
    m_folderLabel->setText(QDir::toNativeSeparators(folder));
    m_model->Clear();
    m_progress->setRange(0, 0);  // busy until the files are counted
    m_progress->setVisible(true);
    m_status->setText(QStringLiteral("Reading the recordings…"));
    RunsScan::Options options;
    options.settings = m_services.band;
    // hardware_concurrency may return 0 when the count is unknown; the scan then gets one thread.
    options.threads = std::max(1u, std::thread::hardware_concurrency());
    // The thread starts inside the constructor, before the signals are connected. Nothing is
    // missed, because the job posts its calls to this thread's event loop, which runs them only
    // after this method has returned.
    m_job = std::make_unique<RunsScanJob>(m_services.runsFiles, folder.toStdString(), options);
    connect(m_job.get(), &RunsScanJob::Progress, this, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
        TakeFound();
    });
    connect(m_job.get(), &RunsScanJob::Finished, this, &RunsWindow::ScanFinished);
}

void RunsWindow::ChooseFolder() {
    const QString folder =
        m_services.files.FolderName(this, QStringLiteral("Folder of recordings"), m_folder);
    // An empty name leaves the present folder, its list and a scan under way as they are.
    if (!folder.isEmpty()) ScanFolder(folder);
}

void RunsWindow::TakeFound() {
    // Takes whatever has gathered since the last call, which can be several recordings at once; a
    // later Progress may then find none left.
    if (m_job) m_model->Add(m_job->TakeFound());
}

void RunsWindow::ScanFinished() {
    // The remaining recordings go in first, so that the column widths and the count in the summary
    // cover the whole list.
    TakeFound();
    FitColumns();
    const RunsScanResult& result = m_job->Result();
    m_progress->setVisible(false);
    if (!result.error.empty()) {
        m_status->setText(QString());
        m_services.messages.ShowMessage("Cannot list the recordings in " + result.error + ".",
                                        kCaption);
    } else {
        m_status->setText(
            QString::fromStdString(RunsScan::Summary(result, m_model->Table().Rows().size())));
    }
    emit ScanEnded();
}

// Every column as wide as its cells and the window as wide as they need, where the screen has
// room; past that the recordings' names, elided in the middle, give way before the figures.
void RunsWindow::FitColumns() {
    m_table->resizeColumnsToContents();
    std::vector<int> columns;
    for (int c = 0; c < m_model->columnCount(); ++c)
        columns.push_back(m_table->columnWidth(c));
    // The last column is stretched over what is left, and never below the header's default.
    columns.back() = std::max(columns.back(), m_table->horizontalHeader()->defaultSectionSize());
    const int around =
        width() - m_table->viewport()->width() + m_table->verticalScrollBar()->sizeHint().width();
    const QScreen* screen = this->screen();
    // Without a screen the room is the window's present width, so ColumnFit leaves the window as
    // wide as it is and only the names give way.
    const int room = screen != nullptr ? screen->availableGeometry().width() - 16 : width();
    // RunsTable::File is used as an index into the widths and as the view's column number, which
    // holds only while the model shows its columns in the enum's order.
    const ColumnFit fit =
        ColumnFit::Of(columns, around, width(), room, RunsTable::File, kLeastNameWidth);
    resize(fit.windowWidth, height());
    m_table->setColumnWidth(RunsTable::File, fit.yieldingWidth);
}

void RunsWindow::SetFilter(const QString& setPoint, const QString& text) {
    // Each setText that changes its field runs FilterChanged, so the model can be filtered once
    // with the new set point and the old text before both are in place.
    m_setPoint->setText(setPoint);
    m_text->setText(text);
}

void RunsWindow::FilterChanged() {
    bool number = false;
    const double setPoint = m_setPoint->text().trimmed().toDouble(&number);
    m_model->SetFilter(number ? std::optional<double>(setPoint) : std::nullopt, m_text->text());
}

void RunsWindow::SelectionChanged() {
    // Checked both on a change of selection and when m_comparing changes, so the button returns
    // after a comparison without the user selecting anew.
    m_compare->setEnabled(!m_comparing && m_table->selectionModel()->selectedRows().size() >= 2);
}

bool RunsWindow::OpenRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return false;
    // The row is a position in the view, after filter and sorting; RowAt turns it into the table's
    // row.
    const RunsTable::Row& picked = m_model->RowAt(row);
    if (picked.unreadable) {
        m_services.messages.ShowMessage(picked.note, kCaption);
        return false;
    }
    // A copy, so the step does not hang on the model's row while the file is being opened.
    const RunStep step = picked.step;
    const QString path = QDir(m_folder).filePath(QString::fromStdString(step.file));
    if (!m_services.recordings.OpenFile(path)) return false;
    // Relies on OpenFile having put the run it opened at the end of Opened().
    m_services.recordings.Opened().back()->ShowStep(step.changeSample, step.samples);
    return true;
}

StepCompareWindow* RunsWindow::Compare(const std::vector<int>& rows) {
    // The work below lets events through, so Compare can be called again before it has returned.
    if (m_comparing) return nullptr;
    // Taken now: the table may be scanned afresh while the recordings are read.
    std::vector<RunStep> picked;
    // Rows out of range or unreadable are passed over, not treated as an error; what counts is
    // whether two steps remain. The order given is kept and becomes the order of the curves.
    for (int row : rows) {
        if (row < 0 || row >= m_model->rowCount() || m_model->RowAt(row).unreadable) continue;
        picked.push_back(m_model->RowAt(row).step);
    }
    if (picked.size() < 2) return nullptr;

    // Shared with the thread, which may be left to end on its own after a cancel.
    struct Comparing {
        std::vector<ComparedStep> steps;
        std::string error;
    };
    auto comparing = std::make_shared<Comparing>();
    const QPointer<RunsWindow> alive(this);
    m_comparing = true;
    // Greys the Compare button out at once, before the reading starts.
    SelectionChanged();
    // Everything is captured by value or shared pointer and nothing through this: the thread may
    // outlast the window, and m_folder may change under a new scan.
    const bool done = ThreadedWork::Run(
        [comparing, picked, files = m_services.runsFiles, folder = m_folder.toStdString()](
            std::stop_token stop, const ThreadedWork::Progress& progress) {
            std::vector<std::string> names;
            for (const RunStep& step : picked)
                if (std::find(names.begin(), names.end(), step.file) == names.end())
                    names.push_back(step.file);
            // Each recording read once, however many of its steps are compared; the share done
            // counts the files read and the part of the one being read.
            constexpr std::uint64_t kPerFile = 1000;
            const std::uint64_t total = names.size() * kPerFile;
            std::map<std::string, RecordingLoad> loaded;
            for (const std::string& name : names) {
                const std::uint64_t before = loaded.size() * kPerFile;
                RecordingLoad load = RecordingSteps::Load(
                    *files, folder, name, stop, [&](std::uint64_t read, std::uint64_t size) {
                        // The size may be 0, which would divide by zero, and min keeps the part
                        // within its file's share. With three files total is 3000; the second one
                        // half read gives 1000 + 500 = 1500.
                        const std::uint64_t part =
                            size == 0 ? 0 : std::min(read, size) * kPerFile / size;
                        progress(before + part, total);
                    });
                // Leaves neither steps nor an error behind; the cancel shows in the result of
                // ThreadedWork::Run, and no message follows.
                if (load.cancelled) return;
                if (!load.recording) {
                    // The first recording that cannot be read ends the whole comparison; no window
                    // is opened with the steps that remain.
                    comparing->error = load.error;
                    return;
                }
                loaded.emplace(name, std::move(load));
            }
            // Runs only once every file is loaded, so at() finds each step's recording. Both
            // scales are aligned here, while the recordings are in memory; the compare window can
            // then switch between them without reading again.
            for (const RunStep& step : picked) {
                const Recording& recording = *loaded.at(step.file).recording;
                comparing->steps.push_back(
                    {step, StepComparison::Align(recording, step, StepComparison::Scale::Degrees),
                     StepComparison::Align(recording, step, StepComparison::Scale::Fraction)});
            }
        },
        QString::fromLatin1(kCompareCaption), QStringLiteral("Reading the recordings…"), this);
    // The window may have gone with the application's end while the recordings were read.
    if (!alive) return nullptr;
    // Reset before any of the returns below, or a cancelled or failed comparison would leave
    // Compare disabled for good.
    m_comparing = false;
    SelectionChanged();
    if (!done) return nullptr;
    if (!comparing->error.empty()) {
        m_services.messages.ShowMessage(comparing->error, kCaption);
        return nullptr;
    }
    // The window deletes itself when closed, so the pointer returned is good only until then.
    auto* window =
        new StepCompareWindow(std::move(comparing->steps),
                              {m_services.files, m_services.messages, m_services.saveFolder}, this);
    window->show();
    return window;
}

void RunsWindow::CompareSelected() {
    std::vector<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows need not follow the table's order. Sorted, rows picked as 5 and then 2 are
    // compared as 2, 5, so colours and figures run from top to bottom as in the list.
    std::sort(rows.begin(), rows.end());
    Compare(rows);
}

}  // namespace pidterm
