/*
 * Carries out what the chart menus offer for recordings: switching the recorder, showing the
 * folder, reopening a run in a pair of windows, and laying a run's temperature into a chart's
 * reference curve. Opened pairs are owned by m_opened. A pair's closing arrives through the event
 * queue at Forget, which destroys the pair unless a read is under way; then the pair waits in a
 * list until Reading sees the last read end. Reads are counted rather than flagged, because one
 * can begin while another is still waiting.
 */
#include "RecordingActions.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "RecordingWindows.h"
#include "ReferenceCurve.h"
#include "SettlingBand.h"

namespace pidterm {

namespace {

const QString kFilters = QStringLiteral("Recordings (*.csv);;All files (*)");
// How far each pair of windows opened lies from the one before, so none hides another.
constexpr int kCascade = 30;

}  // namespace

RecordingActions::RecordingActions(QString folder, const Services& services, QWidget* owner)
    : m_folder(std::move(folder)), m_services(services), m_owner(owner) {
    if (m_services.recorder != nullptr)
        m_services.recorder->SetEnabled(m_services.settings.Flag(kRecordRunsKey, true));
}

// Defined here, where RecordingWindows is a complete type, as destroying the pointers in m_opened
// requires.
RecordingActions::~RecordingActions() = default;

bool RecordingActions::RecordRuns() const {
    return m_services.recorder != nullptr && m_services.recorder->Enabled();
}

void RecordingActions::SetRecordRuns(bool on) {
    if (m_services.recorder == nullptr) return;
    // The recorder and the setting change before the callback runs, so whatever it refreshes
    // already finds the new state.
    m_services.recorder->SetEnabled(on);
    m_services.settings.SetFlag(kRecordRunsKey, on);
    if (m_services.switched) m_services.switched();
}

void RecordingActions::OpenRecordingsFolder() {
    const char* caption = "Open recordings folder";
    // mkpath also succeeds for a folder that exists, so a failure means there is none to show.
    if (!QDir().mkpath(m_folder)) {
        m_services.messages.ShowMessage(
            QStringLiteral("Could not make the folder %1.").arg(m_folder).toStdString(), caption);
        return;
    }
    if (!m_services.folders.OpenFolder(m_folder)) {
        m_services.messages.ShowMessage(
            QStringLiteral("Could not show the folder %1.").arg(m_folder).toStdString(), caption);
    }
}

void RecordingActions::OpenRecording(QWidget* parent) {
    const QString path = AskForRecording(parent, QStringLiteral("Open recording"));
    if (!path.isEmpty()) OpenFile(path);
}

bool RecordingActions::OpenFile(const QString& path) {
    // Passing `this` gives the opened windows' menus the same actions, so a pair's own menu can
    // begin the next read.
    const ChartMenu::Services menu{m_services.files, m_services.messages, m_services.saveFolder,
                                   this};
    // Each pair a step further from the usual places than the one before, so none hides another.
    std::unique_ptr<RecordingWindows> windows;
    {
        // Pairs closed from here to the end of the block stay alive until the read is over. The
        // offset counts the pairs still open: 30 pixels with none, 90 with two.
        const ReadingUnderWay reading(*this);
        windows = RecordingWindows::Open(path, m_services.messages, menu, m_owner,
                                         kCascade * static_cast<int>(m_opened.size() + 1),
                                         SettlingBand::From(m_services.settings),
                                         {m_services.recordingFiles, m_services.alarms});
    }
    if (!windows) return false;
    // Taken before the pointer is moved away, as the handler finds the pair by its address. A call
    // still queued when m_context is destroyed is dropped with it.
    const RecordingWindows* opened = windows.get();
    // Queued: the windows are destroyed after the close event that ends the pair, not in it.
    QObject::connect(
        windows.get(), &RecordingWindows::Closed, &m_context, [this, opened] { Forget(opened); },
        Qt::QueuedConnection);
    m_opened.push_back(std::move(windows));
    return true;
}

void RecordingActions::CompareWithRecording(ReferenceCurve& curve, QWidget* parent) {
    const QString path = AskForRecording(parent, QStringLiteral("Compare with recording"));
    if (path.isEmpty()) return;
    const char* caption = "Compare with recording";
    RecordingLoad load;
    {
        const ReadingUnderWay reading(*this);
        load = RecordingWindows::Read(path, caption, parent, m_services.recordingFiles, true);
    }
    // Tested before the recording: a cancelled load has none either, and would otherwise be
    // reported as an error.
    if (load.cancelled) return;
    if (!load.recording) {
        m_services.messages.ShowMessage(load.error, caption);
        return;
    }
    std::shared_ptr<const Recording> run = std::move(load.recording);
    // Points at the temperature series but shares ownership of the whole recording, so the curve
    // can go on using it after this call.
    curve.Show(std::shared_ptr<const SeriesStore>(run, &run->Temperature()),
               QFileInfo(path).fileName());
    for (const std::string& note : load.notes)
        m_services.messages.ShowMessage(note, caption);
}

QString RecordingActions::AskForRecording(QWidget* parent, const QString& caption) {
    return m_services.files.OpenFileName(parent, caption, m_folder, kFilters);
}

void RecordingActions::Forget(const RecordingWindows* closed) {
    if (m_reading > 0) {
        m_closedWhileReading.push_back(closed);
        return;
    }
    // Destroys the pair. The address is compared, not followed.
    std::erase_if(m_opened, [closed](const auto& windows) { return windows.get() == closed; });
}

// Queued: the call that ends the last read may come from a menu of a pair closed meanwhile.
void RecordingActions::Reading(bool begins) {
    m_reading += begins ? 1 : -1;
    if (m_reading > 0 || m_closedWhileReading.empty()) return;
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            // The list is emptied before the loop. If another read has begun by now, Forget puts
            // the pairs back on it, and the end of that read queues this again.
            for (const RecordingWindows* closed : std::exchange(m_closedWhileReading, {}))
                Forget(closed);
        },
        Qt::QueuedConnection);
}

}  // namespace pidterm
