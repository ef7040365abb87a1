#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace pidterm {

/// A top-level window whose layout was drawn for a given outer size, frame included. It starts
/// at `position` with the frame assumed, and once the platform reports the real frame it sizes
/// the client area so that the outer size is what was drawn.
class OuterSizedWindow : public QWidget {
public:
    OuterSizedWindow(QSize outerSize, QPoint position, QWidget* parent = nullptr,
                     Qt::WindowFlags flags = {});

protected:
    bool event(QEvent* event) override;

private:
    void FitOuterSize();

    QSize m_outerSize;
    bool m_outerSizeFitted = false;
};

}  // namespace pidterm
