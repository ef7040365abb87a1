#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ChartMenu.h"
#include "MessageService.h"
#include "Recording.h"
#include "RecordingFileSystem.h"
#include "RecordingReader.h"
#include "RecordingReplay.h"
#include "StepResponseSettings.h"
#include "TriedAlarms.h"

class QWidget;

namespace pidterm {

class StepTuning;
class TPID_Form;
class TT_Form;

/// A recorded run opened for reading, in a pair of windows drawn as T_Form and PID_Form are
/// (same size, headings, colours, zoom, readout, cursors and context menu), captioned with the
/// file's name: "Temperature - NAME" and "PID constituents - NAME". X is each sample's position in
/// the run, so a CLEAR does not fold it. The run is replayed through the live graphs' timeline
/// (RecordingReplay), so the readout and the cursors give the recorded times, pauses and SAVEs are
/// marked and the set point steps and step reports are drawn as they were live; the events that
/// have no such marker are lines with their names (RecordingMarks). The windows show the
/// recording's own series stores: the points are not copied, and Open lets the seconds go once
/// the timeline holds the times, so a run costs what the live graphs cost. No point is ever added
/// to them.
class RecordingWindows final : public QObject {
    Q_OBJECT

public:
    /// Where a recording is read and how its windows offer alarms to try.
    struct Sources {
        /// Shared with the reading thread; null: the system's files.
        std::shared_ptr<RecordingFileSystem> files;
        /// "Alarms…" on the windows' menus, where `ask` is given.
        TriedAlarms::Services alarms;
    };

    /// Reads the recording at `path` and shows it. The read and the replay run on a thread of
    /// their own (ThreadedWork: the window's thread goes on sampling, a progress dialog with
    /// Cancel after a moment), and the call returns once the windows are shown. A file that is
    /// not a recording, cannot be read or is empty gives a message naming it (and the line) and
    /// null; a cancel gives null and no message. What was left out of a run that opens (a torn
    /// last line, rows with a bad field) is said in a message once the windows are shown. `menu`
    /// serves the windows' context menus and must outlive them. With an `owner` the windows are
    /// its own windows (no task-bar entries, closed with it), and the progress dialog is over
    /// it. They are shown `offset` pixels right of and below the places of T_Form and PID_Form.
    /// The step reports settle in `band`.
    static std::unique_ptr<RecordingWindows> Open(const QString& path, MessageService& messages,
                                                  const ChartMenu::Services& menu,
                                                  QWidget* owner = nullptr, int offset = 0,
                                                  const StepResponseSettings& band = {},
                                                  const Sources& sources = {});

    /// Reads the recording at `path` as it is now, on a thread of its own as Open does, with
    /// `caption` on its progress dialog over `parent`; `cancelled` is set on a cancel. Only the
    /// temperature is kept when `temperatureOnly`.
    static RecordingLoad Read(const QString& path, const char* caption, QWidget* parent,
                              std::shared_ptr<RecordingFileSystem> files = nullptr,
                              bool temperatureOnly = false);

    /// Shows `recording` (read from `path`) and `replay`, its timeline, in a new pair of
    /// windows, hidden until Show.
    RecordingWindows(std::shared_ptr<const Recording> recording,
                     std::shared_ptr<const RecordingReplay> replay, const QString& path,
                     const ChartMenu::Services& menu, QWidget* owner = nullptr,
                     const TriedAlarms::Services& alarms = {});
    /// Closes the windows that are still there.
    ~RecordingWindows() override;

    /// Shows both windows, moved `offset` pixels right of and below their usual places.
    void Show(int offset = 0);

    /// Shows the answer to the set point change at sample `changeSample`, `samples` long, in both
    /// windows, with a little of what came before.
    void ShowStep(std::size_t changeSample, std::size_t samples);

    const Recording& Run() const { return *m_recording; }
    /// The run's timeline, as the windows draw it.
    const RunTimeline& Timeline() const { return m_replay->Timeline(); }
    const QString& Path() const { return m_path; }
    /// "Tune from this step…" of the temperature window's menu.
    StepTuning& Tuning() const { return *m_tuning; }
    /// "Alarms…" of both windows' menus.
    TriedAlarms& Alarms() const { return *m_alarms; }
    /// Null once its owner has destroyed it.
    TT_Form* Temperature() const;
    TPID_Form* Constituents() const;

signals:
    /// Both windows have been closed.
    void Closed();

private:
    void WindowClosing(QWidget* closing);
    void TryAlarms(QWidget* parent);

    std::shared_ptr<const Recording> m_recording;
    std::shared_ptr<const RecordingReplay> m_replay;  // drawn by the windows: destroyed after them
    std::unique_ptr<StepTuning> m_tuning;             // reads the replay and the recording
    std::unique_ptr<TriedAlarms> m_alarms;
    // While alarms are tried the window that asked is on the stack: its close waits until then.
    int m_trying = 0;
    bool m_closedWhileTrying = false;
    QString m_path;
    QPointer<TT_Form> m_temperature;
    QPointer<TPID_Form> m_constituents;
};

}  // namespace pidterm
