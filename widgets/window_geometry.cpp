// A window's geometry: its outer frame as laid out, in Qt's logical pixels,
// and in the screen's device pixels where the tools count.
#include "widgets/window.h"
#include "widgets/event_pixel.h"

#include "platform/button_events.h"
#include "platform/native_geometry.h"
#include "widgets/monitor_pieces.h"
#include "widgets/window_come_back.h"
#include "widgets/window_pieces.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace qorv::platform {

QSize Window::frameExtra() const
{
    return frameGeometry().size() - geometry().size();
}

int Window::left() const { return frameGeometry().x(); }
int Window::top() const { return frameGeometry().y(); }
int Window::outerWidth() const { return frameGeometry().width(); }
int Window::outerHeight() const { return frameGeometry().height(); }

void Window::setLeft(int x)
{
    move(x, top());
}

void Window::setTop(int y)
{
    move(left(), y);
}

void Window::setOuterWidth(int w)
{
    resize(qMax(1, w - frameExtra().width()), height());
}

void Window::setOuterHeight(int h)
{
    resize(width(), qMax(1, h - frameExtra().height()));
}

void Window::setFixedOuterSize(QSize outer)
{
    fixedOuter_ = outer;
    appliedExtra_ = QSize(-1, -1);
    applyFixedOuterSize();
}

void Window::applyFixedOuterSize()
{
    if (fixedOuter_.isEmpty())
        return;
    const QSize extra = frameExtra();
    if (extra == appliedExtra_)
        return;
    appliedExtra_ = extra;
    setFixedSize(fixedOuter_ - extra);
}

// The frame's size is known only once the window manager has framed the
// window; the outer size stays as laid out whenever it may have changed.
void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyFixedOuterSize();
}

void Window::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    applyFixedOuterSize();
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyFixedOuterSize();
}

void Window::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        applyFixedOuterSize();
}

void Window::centreOnScreen()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

qreal Window::pixelScale() const
{
    const qreal s = devicePixelRatio();
    return s > 0 ? s : 1.0;
}

QPoint Window::toDevice(QPoint logical) const
{
    // Qt keeps a screen's origin where the device pixels put it and scales
    // only the distances from it.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QPoint origin = s ? s->geometry().topLeft() : QPoint();
    return origin + QPointF(QPointF(logical - origin) * pixelScale()).toPoint();
}

QPoint Window::toLogical(QPoint device) const
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QPoint origin = s ? s->geometry().topLeft() : QPoint();
    return origin + QPointF(QPointF(device - origin) / pixelScale()).toPoint();
}

QRect Window::deviceFrame() const
{
    if (pieces_)
        return pieces_->area();
    if (const auto native = native::frameGeometry(this))
        return *native;
    const QRect logical = frameGeometry();
    return QRect(toDevice(logical.topLeft()), (QSizeF(logical.size()) * pixelScale()).toSize());
}

void Window::moveDeviceFrame(QPoint topLeft)
{
    if (comeBack_)
        comeBack_->moving(topLeft);
    if (!native::moveFrame(this, topLeft))
        move(toLogical(topLeft));
}

void Window::setDeviceGeometry(const QRect &area)
{
    if (splittable_ && !isVisible()) {
        if (auto pieces = splitAcrossMonitors(this, area)) {
            splitAcross(area, std::move(pieces));
            return;
        }
    }
    if (pieces_ && !isVisible()) {
        pieces_.reset();
        setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    // Qt is told first so that its own idea of the geometry is close; the
    // native request then puts the window on the exact device pixels.
    setGeometry(QRect(toLogical(area.topLeft()), (QSizeF(area.size()) / pixelScale()).toSize()));
    native::setClientGeometry(this, area);
}

std::optional<QPoint> Window::placeOnMonitors() const
{
    // The system moves the windows shown off a monitor that goes, not those
    // hidden then: shown again there, a window would be out of sight.
    QRect frame = deviceFrame();
    // Unmapped, an X window has no frame: as large as Qt last knew it.
    frame.setSize(frame.size().expandedTo((QSizeF(frameGeometry().size()) * pixelScale()).toSize()));
    const QPoint onto = ontoMonitors(frame, native::monitorsNow());
    return onto != frame.topLeft() ? std::optional(onto) : std::nullopt;
}

bool Window::isUnder(const QMouseEvent *move) const
{
    // A pixel's slack for the rounding of a scaled global position.
    return deviceFrame().adjusted(-1, -1, 1, 1).contains(toDevice(move->globalPosition().toPoint()));
}

QPoint Window::devicePos(const QMouseEvent *event, const QWidget *receiver) const
{
    if (const auto native = native::buttonEvent(*event)) {
        // Our native window, or, where the window is shown in pieces, one of
        // theirs: counted from the whole window's corner then.
        if (testAttribute(Qt::WA_WState_Created) && native->window == std::uintptr_t(winId()))
            return native->inWindow;
        if (pieces_)
            return native->screen - pieces_->area().topLeft();
    }
    return eventPixel(*event, receiver ? *receiver : *this, pixelScale());
}

} // namespace qorv::platform
