/*
 * Turns a recording file into two graph windows that draw from one run in memory. Open reads the
 * file, replays it into a timeline, lets the seconds go and then builds and shows the pair; the
 * constructor connects both windows to the recording, the timeline and the menu. The windows may
 * be destroyed early by their owner, so they are held in pointers that turn null and are tested
 * before use. Closing the second one emits Closed, on which the holder of the pair can let it go.
 */
#include "RecordingWindows.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>

#include "GraphChart.h"
#include "RecordingFileSystem.h"
#include "RecordingMarks.h"
#include "StepTuning.h"
#include "StoreGraph.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm {

namespace {

const char kCaption[] = "Open recording";

// One of the recording's series, kept alive by the recording itself: shown without a copy.
std::shared_ptr<const SeriesStore> Points(const std::shared_ptr<const Recording>& recording,
                                          const SeriesStore& series) {
    // The result points at `series` but counts as an owner of `recording`, so `series` must be a
    // part of that recording; nothing here checks it.
    return {recording, &series};
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    // The line break goes in front of a line once there is text before it: "a" and "b" give
    // "a\nb", a single line stays as it is, and no lines give an empty string.
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

std::unique_ptr<RecordingWindows> RecordingWindows::Open(const QString& path,
                                                         MessageService& messages,
                                                         const ChartMenu::Services& menu,
                                                         QWidget* owner, int offset,
                                                         const StepResponseSettings& band) {
    RecordingLoad load = Read(path);
    if (!load.recording) {
        messages.ShowMessage(load.error, kCaption);
        return nullptr;
    }
    // A month of samples takes about a second more.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Has to come before ForgetSeconds, while the recording still holds its times, and before the
    // move that hands the recording to the windows.
    auto replay = std::make_unique<const RecordingReplay>(*load.recording, band);
    QApplication::restoreOverrideCursor();
    // The timeline holds the times now, as it does for the live run; the seconds would only take
    // memory.
    load.recording->ForgetSeconds();
    auto windows = std::make_unique<RecordingWindows>(std::move(load.recording), std::move(replay),
                                                      path, menu, owner);
    windows->Show(offset);
    if (!load.notes.empty()) messages.ShowMessage(Joined(load.notes), kCaption);
    return windows;
}

RecordingLoad RecordingWindows::Read(const QString& path) {
    const std::unique_ptr<RecordingFileSystem> files = MakeSystemRecordingFileSystem();
    // Override cursors stack, so this one needs its own restore below, or the wait cursor would
    // stay after the read.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RecordingLoad load = RecordingReader::Open(path.toStdString(), *files);
    QApplication::restoreOverrideCursor();
    return load;
}

RecordingWindows::RecordingWindows(std::shared_ptr<const Recording> recording,
                                   std::unique_ptr<const RecordingReplay> replay,
                                   const QString& path, const ChartMenu::Services& menu,
                                   QWidget* owner)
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

    // The casts give the list one element type; two different window classes would leave it
    // undeduced.
    for (GraphWindow* window : {static_cast<GraphWindow*>(m_temperature.data()),
                                static_cast<GraphWindow*>(m_constituents.data())}) {
        // The handler keeps a plain pointer to this object, so a window must not be closed after
        // this object is gone; the destructor deletes both windows first.
        window->SetFormCloseHandler([this, window] { WindowClosing(window); });
        window->AttachTimeline(m_replay->Timeline());
        window->AttachChartMenu(menu);
    }
    // No fields to put the gains in: the panel talks to another regulator, if any.
    const Recording& run = *m_recording;
    m_tuning = std::make_unique<StepTuning>(
        m_replay->Timeline(),
        RunColumns{run.Temperature(), run.Proportional(), run.Integral(), run.Differential()},
        TuningWindow::Services{menu.files, menu.messages, menu.folder});
    // The menu gets a plain pointer while m_tuning keeps the ownership. The constituents' window
    // is not given one.
    m_temperature->ContextMenu()->SetStepTuning(m_tuning.get());
}

RecordingWindows::~RecordingWindows() {
    // Deleted in the body because members are destroyed after it: the timeline and the tuning are
    // still there while the windows go. A window its owner has already destroyed reads as null,
    // and deleting null does nothing.
    delete m_temperature.data();
    delete m_constituents.data();
}

TT_Form* RecordingWindows::Temperature() const {
    return m_temperature.data();
}

TPID_Form* RecordingWindows::Constituents() const {
    return m_constituents.data();
}

void RecordingWindows::Show(int offset) {
    for (GraphWindow* window : {static_cast<GraphWindow*>(m_temperature.data()),
                                static_cast<GraphWindow*>(m_constituents.data())}) {
        if (window == nullptr) continue;
        // The offset is added to where the window is now, so a second call with 30 asks for
        // another 30 pixels rather than the same place.
        window->PlaceOnScreen(window->pos() + QPoint(offset, offset));
        window->show();
        window->raise();
    }
    // The loop raises the constituents last, so the temperature window is activated here to take
    // the keyboard focus.
    if (m_temperature) m_temperature->activateWindow();
}

void RecordingWindows::ShowStep(std::size_t changeSample, std::size_t samples) {
    // At least 10 samples are shown, with a tenth of the length before the change. A change at 100
    // with 50 samples shows 95 to 150; with 3 samples it shows 99 to 110. The conversion to double
    // comes before the subtraction, so a change at 0 gives a lower end of -5 instead of wrapping
    // round.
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
    // `closing` is still visible at this point, so only the other window is asked; one that has
    // been destroyed counts as closed. Closed is emitted from within the close handling, so a
    // receiver that destroys this object has to be connected queued, as RecordingActions does.
    if (other == nullptr || !other->isVisible()) emit Closed();
}

}  // namespace pidterm
