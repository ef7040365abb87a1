#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace pidterm {

/// A top-level window whose layout was drawn for a given outer size, frame included. It starts
/// at `position` (see PlaceOnScreen) with the frame assumed, and once the platform reports the
/// real frame it sizes the client area so that the outer size is what was drawn.
class OuterSizedWindow : public QWidget {
public:
    /// With a `parent`, `flags` must hold Qt::Window: the parent owns the window, which stays a
    /// window of its own without a task-bar entry.
    OuterSizedWindow(QSize outerSize, QPoint position, QWidget* parent = nullptr,
                     Qt::WindowFlags flags = {});

    /// Moves the window's frame to `position`, or, where the window would then run off the
    /// screens, just far enough to lie whole on the screen that holds most of it (a small or
    /// scaled screen).
    void PlaceOnScreen(QPoint position);

    /// The frame's size: as drawn until the platform has framed the window, then as it is.
    QSize OuterSize() const;

protected:
    bool event(QEvent* event) override;

private:
    void FitOuterSize();

    QSize m_outerSize;
    bool m_outerSizeFitted = false;
};

}  // namespace pidterm
