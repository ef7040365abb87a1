/*
 * Shows a list of alarms as a coloured strip with a button. Show rebuilds colour, text and button
 * state from the whole list it is given. The button only calls the function passed at
 * construction, so the strip itself changes at the next Show.
 */
#include "AlarmBanner.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "PanelFont.h"

namespace pidterm {

const QColor AlarmBanner::kRed(200, 30, 30);
const QColor AlarmBanner::kAmber(235, 160, 20);

AlarmBanner::AlarmBanner(QWidget* window, const QRect& geometry, std::function<void()> acknowledge)
    : QFrame(window) {
    setObjectName(QStringLiteral("AlarmBanner"));
    setGeometry(geometry);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("AlarmText"));
    m_text->setFont(PanelFont(11, true));
    // In a strip 600 wide, the text spans 8 to 480 and the button 488 to 592, leaving gaps of 8.
    m_text->setGeometry(8, 2, geometry.width() - 128, geometry.height() - 4);
    m_text->setWordWrap(true);
    m_acknowledge = new QPushButton(QStringLiteral("Acknowledge"), this);
    m_acknowledge->setObjectName(QStringLiteral("Acknowledge_Button"));
    m_acknowledge->setGeometry(geometry.width() - 112, (geometry.height() - 28) / 2, 104, 28);
    m_acknowledge->setAutoDefault(false);
    connect(m_acknowledge, &QPushButton::clicked, this, std::move(acknowledge));
    hide();
}

void AlarmBanner::Show(const std::vector<ShownAlarm>& alarms) {
    if (alarms.empty()) {
        hide();
        return;
    }
    // One alarm at another level is enough for red and an enabled button. The empty list has to be
    // dealt with first, as all_of is true for it.
    const bool allAcknowledged = std::all_of(alarms.begin(), alarms.end(), [](const ShownAlarm& a) {
        return a.level == AlarmLevel::Acknowledged;
    });
    m_colour = allAcknowledged ? kAmber : kRed;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, m_colour);
    colours.setColor(QPalette::WindowText, allAcknowledged ? Qt::black : Qt::white);
    setPalette(colours);
    QStringList lines;
    for (const ShownAlarm& alarm : alarms)
        lines << QString::fromStdString(alarm.text);
    m_text->setText(lines.join(QLatin1Char('\n')));
    m_acknowledge->setEnabled(!allAcknowledged);
    // Brings the strip above sibling controls created after it.
    raise();
    show();
}

QString AlarmBanner::Text() const {
    // isVisible is false while the parent window is hidden, so isHidden decides then: the text
    // counts unless the strip itself is hidden.
    return isVisible() || !isHidden() ? m_text->text() : QString();
}

}  // namespace pidterm
