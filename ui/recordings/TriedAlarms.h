#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AlarmSettings.h"
#include "MessageService.h"
#include "Recording.h"
#include "RecordingAlarms.h"
#include "RecordingReplay.h"

class QCPItemStraightLine;
class QCPItemText;
class QWidget;

namespace pidterm {

class GraphChart;

/// "Alarms…" on a reopened run: limits tried on last week's run. The operator's answer in the
/// alarms' dialog is judged over the whole run (RecordingAlarms, off the window's thread, with a
/// progress dialog on a long run); each alarm it would have raised is drawn on the run's charts
/// as the live run's red marker, and all of them are listed in a message. A new try takes the
/// last one's markers away. The limits tried are this run's only: the live run's, remembered
/// for the next start, change only through Form1's "Alarms…".
class TriedAlarms {
public:
    struct Services {
        /// Asks for the limits to try, starting from those given; nothing when cancelled. Empty:
        /// a reopened run offers no "Alarms…".
        std::function<std::optional<AlarmSettings>(const AlarmSettings& start, QWidget* parent)>
            ask;
        /// Where the first try starts: the live run's alarms as they are now.
        std::function<AlarmSettings()> remembered;
    };

    /// The run and its timeline are shared with the judgement's thread, which may outlive this
    /// object by a moment; `charts` (owned by their windows) and `messages` must outlive it.
    TriedAlarms(std::shared_ptr<const Recording> recording,
                std::shared_ptr<const RecordingReplay> replay, std::vector<GraphChart*> charts,
                const Services& services, MessageService& messages, QString name);
    ~TriedAlarms();
    TriedAlarms(const TriedAlarms&) = delete;
    TriedAlarms& operator=(const TriedAlarms&) = delete;

    bool Offered() const { return static_cast<bool>(m_services.ask); }
    /// Asks for the limits over `parent`, judges the run and shows what they would have raised.
    /// Returns once that is shown, or at once on a cancel.
    void Try(QWidget* parent);

    /// What the last try found, raised and cleared, in the run's order.
    const std::vector<RecordedAlarm>& Found() const { return m_found; }
    /// The X of each marker drawn on the first chart, in the run's order.
    std::vector<double> MarkedX() const;

private:
    void Show(const std::vector<RecordedAlarm>& found, const AlarmSettings& tried);
    void Draw();
    void RemoveMarks();

    std::shared_ptr<const Recording> m_recording;
    std::shared_ptr<const RecordingReplay> m_replay;
    std::vector<GraphChart*> m_charts;
    Services m_services;
    MessageService& m_messages;
    QString m_name;
    std::optional<AlarmSettings> m_tried;
    std::vector<RecordedAlarm> m_found;
    struct Mark {
        GraphChart* chart;
        QCPItemStraightLine* line;
        QCPItemText* label;
    };
    std::vector<Mark> m_marks;
};

}  // namespace pidterm
