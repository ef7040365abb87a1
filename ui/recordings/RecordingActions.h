#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "FileDialogService.h"
#include "FolderOpener.h"
#include "MessageService.h"
#include "RecorderSwitch.h"
#include "RecordingFileSystem.h"
#include "SaveFolder.h"
#include "SettingsStore.h"
#include "TriedAlarms.h"

class QWidget;

namespace pidterm {

class ReferenceCurve;
class RecordingWindows;

/// What the graphs' context menus do with recordings, one for all of the menus: "Record runs"
/// turns the recorder on and off and is remembered; "Open recordings folder" shows the folder in
/// the desktop's file manager; "Open recording…" opens a run in a pair of windows, kept until
/// both are closed; "Compare with recording…" lays a run's temperature under a chart's series.
/// Failures are said in a message box; nothing here throws for a bad file.
class RecordingActions {
public:
    struct Services {
        FileDialogService& files;
        MessageService& messages;
        SettingsStore& settings;
        FolderOpener& folders;
        /// Where the opened windows' own save dialogs start.
        SaveFolder& saveFolder;
        /// Null where nothing is recorded: "Record runs" is then not offered.
        RecorderSwitch* recorder = nullptr;
        /// Called once "Record runs" has switched the recorder, so that what the windows say
        /// of the recording (a notice of a failed one) follows at once.
        std::function<void()> switched = {};
        /// Opens the runs' window over `parent`; empty: "Runs…" is not offered.
        std::function<void(QWidget* parent)> runs = {};
        /// "Alarms…" on the reopened runs' menus: limits tried on them; empty `ask`: not offered.
        TriedAlarms::Services alarms = {};
        /// Where recordings are read, shared with the reading threads; null: the system's files.
        std::shared_ptr<RecordingFileSystem> recordingFiles = {};
    };

    /// The setting "Record runs" is kept under; on when never set.
    static constexpr const char* kRecordRunsKey = "recording/recordRuns";

    /// Recordings are in `folder`; the recorder is switched as the operator last chose. The
    /// services must outlive this object. Opened windows are `owner`'s own windows, if given.
    RecordingActions(QString folder, const Services& services, QWidget* owner = nullptr);
    /// Closes every opened window.
    ~RecordingActions();
    RecordingActions(const RecordingActions&) = delete;
    RecordingActions& operator=(const RecordingActions&) = delete;

    /// Whether "Record runs" is offered.
    bool CanSwitchRecording() const { return m_services.recorder != nullptr; }
    /// Whether runs are recorded now.
    bool RecordRuns() const;
    /// Switches the recorder and remembers the choice for the next start.
    void SetRecordRuns(bool on);

    /// Makes the folder if it is missing and asks the desktop to show it.
    void OpenRecordingsFolder();

    /// Asks for a recording (over `parent`) and opens it in a pair of windows.
    void OpenRecording(QWidget* parent);
    /// Opens the recording at `path` in a pair of windows, its step reports settling in the band
    /// the settings keep; false, after a message, when it cannot be opened, and false without one
    /// when the operator cancelled its read. The read runs off the window's thread and the call
    /// returns once the windows are shown (RecordingWindows::Open); the pairs closed meanwhile
    /// are let go after it returns.
    bool OpenFile(const QString& path);

    /// Whether "Runs…" is offered, and opens the runs' window.
    bool CanShowRuns() const { return static_cast<bool>(m_services.runs); }
    void ShowRuns(QWidget* parent) {
        if (m_services.runs) m_services.runs(parent);
    }

    /// Asks for a recording (over `parent`) and lays its temperature into `curve`, read off the
    /// window's thread as OpenFile reads; `curve` must outlive the call.
    void CompareWithRecording(ReferenceCurve& curve, QWidget* parent);

    /// The pairs of windows open now, oldest first.
    const std::vector<std::unique_ptr<RecordingWindows>>& Opened() const { return m_opened; }

    const QString& Folder() const { return m_folder; }

private:
    QString AskForRecording(QWidget* parent, const QString& caption);
    void Forget(const RecordingWindows* closed);
    void Reading(bool begins);
    struct ReadingUnderWay {
        explicit ReadingUnderWay(RecordingActions& actions) : m_actions(actions) {
            m_actions.Reading(true);
        }
        ~ReadingUnderWay() { m_actions.Reading(false); }
        ReadingUnderWay(const ReadingUnderWay&) = delete;
        ReadingUnderWay& operator=(const ReadingUnderWay&) = delete;

    private:
        RecordingActions& m_actions;
    };

    QString m_folder;
    Services m_services;
    QWidget* m_owner;
    QObject m_context;  // for calls queued to this object
    std::vector<std::unique_ptr<RecordingWindows>> m_opened;
    // Reads under way. A pair closed meanwhile may hold the menu that began one on the stack: it
    // is let go once none is under way.
    int m_reading = 0;
    std::vector<const RecordingWindows*> m_closedWhileReading;
};

}  // namespace pidterm
