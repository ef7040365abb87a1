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
#include "RecordingReader.h"

class QWidget;

namespace pidterm {

class TPID_Form;
class TT_Form;

/// A recorded run opened for reading, in a pair of windows drawn as T_Form and PID_Form are
/// (same size, headings, colours, zoom, readout and context menu), captioned with the file's
/// name: "Temperature - NAME" and "PID constituents - NAME". X is each sample's position in the
/// run, so a CLEAR does not fold it; the set point band is drawn as recorded and the events are
/// marked. The windows show the recording's own series stores: the points are not copied, and
/// Open lets the seconds go, so a run costs what the live graphs' points cost. No point is ever
/// added to them.
class RecordingWindows final : public QObject {
    Q_OBJECT

public:
    /// Reads the recording at `path` and shows it. A file that is not a recording, cannot be
    /// read or is empty gives a message naming it (and the line) and null; what was left out of
    /// a run that opens (a torn last line, rows with a bad field) is said in a message once the
    /// windows are shown. `menu` serves the windows' context menus and must outlive them. With an
    /// `owner` the windows are its own windows (no task-bar entries, closed with it). They are
    /// shown `offset` pixels right of and below the places of T_Form and PID_Form.
    static std::unique_ptr<RecordingWindows> Open(const QString& path, MessageService& messages,
                                                  const ChartMenu::Services& menu,
                                                  QWidget* owner = nullptr, int offset = 0);

    /// Reads the recording at `path` as it is now, with the wait cursor shown meanwhile (a month
    /// of samples takes a few seconds).
    static RecordingLoad Read(const QString& path);

    /// Shows `recording` (read from `path`) in a new pair of windows, hidden until Show.
    RecordingWindows(std::shared_ptr<const Recording> recording, const QString& path,
                     const ChartMenu::Services& menu, QWidget* owner = nullptr);
    /// Closes the windows that are still there.
    ~RecordingWindows() override;

    /// Shows both windows, moved `offset` pixels right of and below their usual places.
    void Show(int offset = 0);

    const Recording& Run() const { return *m_recording; }
    const QString& Path() const { return m_path; }
    /// Null once its owner has destroyed it.
    TT_Form* Temperature() const;
    TPID_Form* Constituents() const;

signals:
    /// Both windows have been closed.
    void Closed();

private:
    void WindowClosing(QWidget* closing);

    std::shared_ptr<const Recording> m_recording;
    QString m_path;
    QPointer<TT_Form> m_temperature;
    QPointer<TPID_Form> m_constituents;
};

}  // namespace pidterm
