#pragma once

// The progress dialog a worker's window shows (ThreadedWork's), found and cancelled as the
// operator would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

namespace pidterm::test {

/// The progress dialog shown now; null when none is.
inline QProgressDialog* ShownProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

/// Clicks Cancel in `progress`, which must be titled `caption` and leave the other windows
/// usable.
inline void ClickCancel(QProgressDialog& progress, const char* caption) {
    EXPECT_EQ(progress.windowTitle(), caption);
    EXPECT_FALSE(progress.isModal());
    auto* button = progress.findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
}

}  // namespace pidterm::test
