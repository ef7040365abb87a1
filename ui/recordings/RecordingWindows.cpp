/*
 * Turns a recorded run back into two graph windows, one for temperature and one for the PID
 * constituents. Open reads the file and replays it on a worker thread, then builds and shows the
 * pair on the calling thread; Read does the reading alone, for callers that need the data without
 * windows. Both windows draw their series straight from the shared recording and take their
 * markers from the replay's timeline. Closed is emitted once neither window remains visible, but
 * is held back while alarm limits are being tried, because its receiver may destroy the pair.
 */
#include "RecordingWindows.h"

#include <QFileInfo>
#include <algorithm>

#include "GraphChart.h"
#include "RecordingFileSystem.h"
#include "RecordingMarks.h"
#include "StepTuning.h"
#include "StoreGraph.h"
#include "ThreadedWork.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm {

namespace {

const char kCaption[] = "Open recording";

// One of the recording's series, kept alive by the recording itself: shown without a copy.
std::shared_ptr<const SeriesStore> Points(const std::shared_ptr<const Recording>& recording,
                                          const SeriesStore& series) {
    // The pointer refers to `series` but counts as an owner of `recording`, so `series` must be a
    // part of that same recording.
    return {recording, &series};
}

std::shared_ptr<RecordingFileSystem> FilesOrSystem(std::shared_ptr<RecordingFileSystem> files) {
    if (files) return files;
    return MakeSystemRecordingFileSystem();
}

QString ReadingLabel(const QString& path) {
    return QStringLiteral("Reading %1…").arg(QFileInfo(path).fileName());
}

// Breaks go between the lines: no lines give an empty text, and a single one comes back unchanged.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

// Returns null after a message when the file cannot be read, and null without one after a cancel.
// The windows are made after the worker has finished, since widgets belong to the GUI thread.
std::unique_ptr<RecordingWindows> RecordingWindows::Open(
    const QString& path, MessageService& messages, const ChartMenu::Services& menu, QWidget* owner,
    int offset, const StepResponseSettings& band, const Sources& sources) {
    // Shared with the thread, which may be left to end on its own after a cancel.
    struct Opening {
        RecordingLoad load;
        std::shared_ptr<const RecordingReplay> replay;
    };
    auto opening = std::make_shared<Opening>();
    // The work owns what it uses: the path as a string, a copy of the band, a share in the file
    // system and in `opening`. None of the caller's references is touched if the thread outlives
    // this call.
    const bool read = ThreadedWork::Run(
        [opening, files = FilesOrSystem(sources.files), file = path.toStdString(), band](
            std::stop_token stop, const ThreadedWork::Progress& progress) {
            opening->load = RecordingReader::Open(file, *files, stop, progress);
            // Without a recording there is nothing to replay, and after a stop request the replay
            // would be wasted time; `replay` stays null in both cases.
            if (!opening->load.recording || stop.stop_requested()) return;
            // A month of samples takes about a second more.
            opening->replay =
                std::make_shared<const RecordingReplay>(*opening->load.recording, band);
            // The timeline holds the times now, as it does for the live run; the seconds would
            // only take memory.
            opening->load.recording->ForgetSeconds();
        },
        QString::fromLatin1(kCaption), ReadingLabel(path), owner);
    // `read` has to be tested first: after a cancel the thread may still be writing to the load,
    // which must not be looked at then.
    if (!read || opening->load.cancelled) return nullptr;
    RecordingLoad& load = opening->load;
    if (!load.recording) {
        messages.ShowMessage(load.error, kCaption);
        return nullptr;
    }
    auto windows = std::make_unique<RecordingWindows>(
        std::move(load.recording), std::move(opening->replay), path, menu, owner, sources.alarms);
    windows->Show(offset);
    // Notes do not prevent opening. They are shown together in one message, once the windows are
    // up.
    if (!load.notes.empty()) messages.ShowMessage(Joined(load.notes), kCaption);
    return windows;
}

// Reads as Open does but makes no replay and shows no error: a failure is left in the result for
// the caller to report.
RecordingLoad RecordingWindows::Read(const QString& path, const char* caption, QWidget* parent,
                                     std::shared_ptr<RecordingFileSystem> files,
                                     bool temperatureOnly) {
    auto load = std::make_shared<RecordingLoad>();
    const bool read = ThreadedWork::Run(
        [load, files = FilesOrSystem(std::move(files)), file = path.toStdString(), temperatureOnly](
            std::stop_token stop, const ThreadedWork::Progress& progress) {
            *load = RecordingReader::Open(file, *files, stop, progress);
            // Done on the worker as well, so the calling thread does not wait for it.
            if (load->recording && temperatureOnly) load->recording->KeepTemperatureOnly();
        },
        QString::fromLatin1(caption), ReadingLabel(path), parent);
    if (!read) {
        // A fresh result, not the shared one, which the thread may still be filling.
        RecordingLoad cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    return std::move(*load);
}

// Builds both windows complete with series, markers and menus but leaves them hidden until Show.
// The recording and the replay are held as members because the windows' series and timeline lie
// inside them.
RecordingWindows::RecordingWindows(std::shared_ptr<const Recording> recording,
                                   std::shared_ptr<const RecordingReplay> replay,
                                   const QString& path, const ChartMenu::Services& menu,
                                   QWidget* owner, const TriedAlarms::Services& alarms)
    : m_recording(std::move(recording)), m_replay(std::move(replay)), m_path(path) {
    const QString name = QFileInfo(path).fileName();
    m_temperature = new TT_Form(owner);
    m_temperature->setObjectName(QStringLiteral("RecordedT_Form"));
    m_temperature->setWindowTitle(QStringLiteral("Temperature - ") + name);
    m_temperature->Series1->ShowPoints(Points(m_recording, m_recording->Temperature()));
    RecordingMarks::Draw(*m_recording, *m_temperature->Chart1);

    m_constituents = new TPID_Form(owner);
    m_constituents->setObjectName(QStringLiteral("RecordedPID_Form"));
    m_constituents->setWindowTitle(QStringLiteral("PID constituents - ") + name);
    m_constituents->Series1->ShowPoints(Points(m_recording, m_recording->Proportional()));
    m_constituents->Series2->ShowPoints(Points(m_recording, m_recording->Integral()));
    m_constituents->Series3->ShowPoints(Points(m_recording, m_recording->Differential()));

    m_alarms = std::make_unique<TriedAlarms>(
        m_recording, m_replay,
        std::vector<GraphChart*>{m_temperature->Chart1, m_constituents->Chart1}, alarms,
        menu.messages, name);
    // A copy, so that the alarm entry added here acts on this pair and the caller's services stay
    // as they were.
    ChartMenu::Services windowMenu = menu;
    if (m_alarms->Offered()) windowMenu.alarms = [this](QWidget* parent) { TryAlarms(parent); };
    for (GraphWindow* window : {static_cast<GraphWindow*>(m_temperature.data()),
                                static_cast<GraphWindow*>(m_constituents.data())}) {
        window->SetFormCloseHandler([this, window] { WindowClosing(window); });
        window->AttachTimeline(m_replay->Timeline());
        window->AttachChartMenu(windowMenu);
    }
    // No fields to put the gains in: the panel talks to another regulator, if any.
    const Recording& run = *m_recording;
    m_tuning = std::make_unique<StepTuning>(
        m_replay->Timeline(),
        RunColumns{run.Temperature(), run.Proportional(), run.Integral(), run.Differential()},
        TuningWindow::Services{menu.files, menu.messages, menu.folder});
    // Step tuning is offered on the temperature window's menu alone; m_tuning remains the owner.
    m_temperature->ContextMenu()->SetStepTuning(m_tuning.get());
}

// The windows are deleted in the body, while m_alarms, m_tuning and the replay they refer to still
// exist; members are destroyed after it. Deleting a null pointer does nothing, so a window already
// gone does no harm.
RecordingWindows::~RecordingWindows() {
    delete m_temperature.data();
    delete m_constituents.data();
}

TT_Form* RecordingWindows::Temperature() const {
    return m_temperature.data();
}

TPID_Form* RecordingWindows::Constituents() const {
    return m_constituents.data();
}

// Both windows move equally right and down: with an offset of 30, a window at (100, 80) is placed
// at (130, 110).
void RecordingWindows::Show(int offset) {
    for (GraphWindow* window : {static_cast<GraphWindow*>(m_temperature.data()),
                                static_cast<GraphWindow*>(m_constituents.data())}) {
        if (window == nullptr) continue;
        window->PlaceOnScreen(window->pos() + QPoint(offset, offset));
        window->show();
        window->raise();
    }
    // The constituents window was raised last, so the temperature window is made the active one
    // explicitly.
    if (m_temperature) m_temperature->activateWindow();
}

// Shows the same span in both charts: a tenth of the length before the change and the full length
// after it. A change at sample 500 with 200 samples gives 480 to 700. Fewer than 10 samples count
// as 10, so 3 samples give 499 to 510 and the span cannot shrink to nothing.
void RecordingWindows::ShowStep(std::size_t changeSample, std::size_t samples) {
    const double length = static_cast<double>(std::max<std::size_t>(samples, 10));
    const double lower = static_cast<double>(changeSample) - length / 10;
    const double upper = static_cast<double>(changeSample) + length;
    if (m_temperature) m_temperature->Chart1->ShowSpan(lower, upper);
    if (m_constituents) m_constituents->Chart1->ShowSpan(lower, upper);
}

// Called before `closing` hides: the pair is closed once the other is hidden already.
void RecordingWindows::WindowClosing(QWidget* closing) {
    QWidget* other = closing == m_temperature.data() ? static_cast<QWidget*>(m_constituents.data())
                                                     : static_cast<QWidget*>(m_temperature.data());
    // A window that no longer exists counts as closed.
    if (other != nullptr && other->isVisible()) return;
    if (m_trying > 0) {
        // TryAlarms emits the signal later, when the outermost trial has ended.
        m_closedWhileTrying = true;
        return;
    }
    emit Closed();
}

// The judgement handles the window's events while it runs, the closing of these windows among
// them: the pair is let go only once the menu that asked has returned.
void RecordingWindows::TryAlarms(QWidget* parent) {
    // Counted, not flagged: events are handled during a trial, so a second one can start inside
    // the first.
    ++m_trying;
    try {
        m_alarms->Try(parent);
    } catch (...) {
        --m_trying;
        throw;
    }
    --m_trying;
    // With two nested trials the inner one finds 1 here and stays silent; the outer one reaches 0
    // and reports the closing. The flag is cleared before the signal, as a receiver may destroy
    // this object.
    if (m_trying == 0 && m_closedWhileTrying) {
        m_closedWhileTrying = false;
        emit Closed();
    }
}

}  // namespace pidterm
