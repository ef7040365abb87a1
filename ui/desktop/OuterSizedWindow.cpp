#include "OuterSizedWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "OnScreenPosition.h"

namespace pidterm {

namespace {

// The frame assumed until the platform reports the real one.
constexpr QSize kAssumedFrame{16, 39};

}  // namespace

OuterSizedWindow::OuterSizedWindow(QSize outerSize, QPoint position, QWidget* parent,
                                   Qt::WindowFlags flags)
    : QWidget(parent, flags), m_outerSize(outerSize) {
    resize(outerSize - kAssumedFrame);
    PlaceOnScreen(position);
}

void OuterSizedWindow::PlaceOnScreen(QPoint position) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    move(OnScreenPosition(QRect(position, OuterSize()), screens));
}

QSize OuterSizedWindow::OuterSize() const {
    return m_outerSizeFitted ? frameGeometry().size() : m_outerSize;
}

bool OuterSizedWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    const QEvent::Type type = event->type();
    if (!m_outerSizeFitted &&
        (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
        FitOuterSize();
    }
    return handled;
}

// The frame is known only once the platform has framed the window, which may come some events
// after showing it.
void OuterSizedWindow::FitOuterSize() {
    const QWindow* window = windowHandle();
    if (window == nullptr || !isVisible()) {
        return;
    }
    const QMargins frame = window->frameMargins();
    if (frame.isNull()) {
        return;
    }
    m_outerSizeFitted = true;
    resize(m_outerSize.width() - frame.left() - frame.right(),
           m_outerSize.height() - frame.top() - frame.bottom());
}

}  // namespace pidterm
