#pragma once

#include <QFrame>
#include <functional>
#include <vector>

#include "AlarmDisplay.h"

class QLabel;
class QPushButton;

namespace pidterm {

/// The strip that names the alarms shown and since when, with "Acknowledge": red while one is
/// raised or cleared unacknowledged, amber once every one shown has been acknowledged, hidden
/// when there is none.
class AlarmBanner final : public QFrame {
    Q_OBJECT

public:
    static const QColor kRed;
    static const QColor kAmber;

    /// Covers `geometry` of `window`, above its other controls; hidden until an alarm comes.
    AlarmBanner(QWidget* window, const QRect& geometry, std::function<void()> acknowledge);

    void Show(const std::vector<ShownAlarm>& alarms);
    /// Red or amber; what Show last chose.
    QColor Colour() const { return m_colour; }
    QString Text() const;
    QPushButton* AcknowledgeButton() const { return m_acknowledge; }

private:
    QLabel* m_text = nullptr;
    QPushButton* m_acknowledge = nullptr;
    QColor m_colour;
};

}  // namespace pidterm
