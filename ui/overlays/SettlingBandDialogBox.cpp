/*
 * Builds a modal form, runs it and turns its two spin boxes back into settings. The share is shown
 * as a percentage and returned as a fraction. The widgets belong to the dialog on the stack, so
 * their values are read before it goes out of scope.
 */
#include "SettlingBandDialogBox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

namespace pidterm {

namespace {

QDoubleSpinBox* SpinBox(QWidget* parent, double minimum, double value, const QString& suffix) {
    auto* box = new QDoubleSpinBox(parent);
    // Decimals and range come before the value because the box rounds and clamps to those in
    // force: a value of 60 is shown as 50.
    box->setDecimals(2);
    box->setRange(minimum, 50);
    box->setSingleStep(0.1);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

}  // namespace

std::optional<StepResponseSettings> SettlingBandDialogBox::Ask(
    QWidget* parent, const StepResponseSettings& current) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Settling band"));
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel(QStringLiteral("A response has settled once it stays within\n"
                                             "this much either side of the new set point."),
                              &dialog));
    // Starts at 0.01, the smallest step two decimals can show, because ValidPercent rejects 0. A
    // fraction of 0.02 appears as 2.00.
    QDoubleSpinBox* percent =
        SpinBox(&dialog, 0.01, current.bandFraction * 100, QStringLiteral(" % of the step"));
    QDoubleSpinBox* minimum = SpinBox(&dialog, 0, current.bandMinimum, QStringLiteral(" °"));
    layout->addRow(QStringLiteral("Band:"), percent);
    layout->addRow(QStringLiteral("At least:"), minimum);
    layout->addRow(new QLabel(QStringLiteral("Used from the next set point change on."), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Copied so that settings without a box here come back unchanged.
    StepResponseSettings chosen = current;
    chosen.bandFraction = percent->value() / 100;
    chosen.bandMinimum = minimum->value();
    return chosen;
}

}  // namespace pidterm
