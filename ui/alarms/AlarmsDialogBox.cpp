/*
 * Builds a modal dialog from the current alarm settings and turns what the operator leaves in it
 * back into settings. The form fills a grid row by row from the settings passed in, and the same
 * widgets are read again once the dialog is accepted. Nothing is written back to the caller's
 * settings: the result is a new value, or nothing.
 */
#include "AlarmsDialogBox.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace pidterm {

namespace {

// The range and decimals must be set before the value, because the spin box clamps and rounds
// whatever it is given. A limit of 2000 would open as 1000, and 0.14 as 0.1, and Read() then
// returns those figures even if the operator touched nothing.
QDoubleSpinBox* Figure(double value, double min, double max, const QString& suffix) {
    auto* box = new QDoubleSpinBox;
    box->setRange(min, max);
    box->setDecimals(1);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// The rows of the dialog, each a tick box and its figures, read back into the settings.
class AlarmsForm {
public:
    AlarmsForm(const AlarmSettings& s, QGridLayout* grid) : m_grid(grid) {
        const QString degrees = QStringLiteral(" \u00B0C");
        const QString seconds = QStringLiteral(" s");
        above = Row(QStringLiteral("Temperature above"), s.above.on);
        aboveLimit = Add(Figure(s.above.limit, -1000, 1000, degrees), 1);
        below = Row(QStringLiteral("Temperature below"), s.below.on);
        belowLimit = Add(Figure(s.below.limit, -1000, 1000, degrees), 1);
        away = Row(QStringLiteral("Away from the settled set point by more than"), s.away.on);
        margin = Add(Figure(s.margin, 0.1, 1000, degrees), 1);
        // Column 2, as the margin already takes column 1 of this row.
        awaySeconds = Add(Figure(s.away.seconds, 1, 86400, seconds), 2);
        rate = Row(QStringLiteral("Rising or falling faster than (per minute, over)"), s.rate.on);
        perMinute = Add(Figure(s.rate.perMinute, 0.1, 1000, degrees), 1);
        window = Add(Figure(s.rate.window, 2, 3600, seconds), 2);
        // This row has no margin of its own: it refers to the one entered in the "Away" row.
        reach =
            Row(QStringLiteral("Set point not reached within the margin after"), s.notReaching.on);
        reachSeconds = Add(Figure(s.notReaching.seconds, 1, 86400 * 7, seconds), 1);
        silence = Row(QStringLiteral("No sample for"), s.noSample.on);
        silenceSeconds = Add(Figure(s.noSample.seconds, 1, 86400, seconds), 1);
        recording = Row(QStringLiteral("Recording stopped"), s.recordingStopped);
        sound = Row(QStringLiteral("Sound when an alarm is raised"), s.sound);
        safe = Row(QStringLiteral("On a temperature above the limit, save the set point"),
                   s.safeSetPoint.on);
        safeSetPoint = new QSpinBox;
        // Set before the value: a new spin box stops at 99 and would cut a higher set point.
        safeSetPoint->setRange(kSafeSetPointMin, kSafeSetPointMax);
        safeSetPoint->setValue(s.safeSetPoint.setPoint);
        safeSetPoint->setSuffix(degrees);
        Add(safeSetPoint, 1);
    }

    // Starts from default settings, so a field added to AlarmSettings without a row and a line
    // here would come back at its default, not at its current value.
    AlarmSettings Read() const {
        AlarmSettings s;
        s.above = {above->isChecked(), aboveLimit->value()};
        s.below = {below->isChecked(), belowLimit->value()};
        s.margin = margin->value();
        s.away = {away->isChecked(), awaySeconds->value()};
        s.rate = {rate->isChecked(), perMinute->value(), window->value()};
        s.notReaching = {reach->isChecked(), reachSeconds->value()};
        s.noSample = {silence->isChecked(), silenceSeconds->value()};
        s.recordingStopped = recording->isChecked();
        s.sound = sound->isChecked();
        s.safeSetPoint = {safe->isChecked(), safeSetPoint->value()};
        return s;
    }

    QCheckBox *above, *below, *away, *rate, *reach, *silence, *recording, *sound, *safe;
    QDoubleSpinBox *aboveLimit, *belowLimit, *margin, *awaySeconds, *perMinute, *window,
        *reachSeconds, *silenceSeconds;
    QSpinBox* safeSetPoint;

private:
    // Starts a new row, which the Add() calls after it fill, so the order of calls in the
    // constructor is the layout.
    QCheckBox* Row(const QString& text, bool on) {
        auto* box = new QCheckBox(text);
        box->setChecked(on);
        m_grid->addWidget(box, ++m_row, 0);
        return box;
    }
    template <typename Widget>
    Widget* Add(Widget* widget, int column) {
        m_grid->addWidget(widget, m_row, column);
        return widget;
    }

    QGridLayout* m_grid;
    // Row() increments before use, so the first row is 0.
    int m_row = -1;
};

}  // namespace

std::optional<AlarmSettings> AlarmsDialogBox::Ask(const AlarmSettings& current, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AlarmsDialog"));
    dialog.setWindowTitle(QStringLiteral("Alarms"));
    // The layout hands its widgets to the dialog, which deletes them; the form's pointers hold
    // only while the dialog lives.
    auto* grid = new QGridLayout(&dialog);
    AlarmsForm form(current, grid);
    auto* note = new QLabel(QStringLiteral(
        "Alarms are shown while pidterm runs and samples. They do not replace the oven's own "
        "over-temperature cut-out."));
    note->setWordWrap(true);
    // The form's nine rows are 0 to 8, so rowCount() puts the note in row 9 and then the buttons
    // in row 10.
    grid->addWidget(note, grid->rowCount(), 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, grid->rowCount(), 0, 1, 3);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The boxes' ranges keep every figure usable; a settings check still has the last word.
    AlarmSettings chosen = form.Read();
    if (!chosen.Problem().empty()) return std::nullopt;
    return chosen;
}

}  // namespace pidterm
