// A window's life (creation handling, modal and non-modal load, destruction),
// its place in the stacking order and the taskbar, and the pointer events it
// reports. Its geometry, backdrop, keys, split across monitors, activation
// and coming back when shown again each have a file of their own.
#include "widgets/window.h"

#include "platform/button_events.h"
#include "platform/native_geometry.h"
#include "platform/window_effects.h"
#include "widgets/window_come_back.h"
#include "widgets/window_pieces.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace qorv::platform {

void waitForScreenToSettle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

Window::Window(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    native::watchButtonEvents();
}

Window::~Window()
{
    if (!destroying_) {
        destroying_ = true;
        emit aboutToBeDestroyed();
    }
}

void Window::setSkipTaskbar()
{
    winId();
    native::skipTaskbar(this);
}

void Window::setAlwaysOnTop(bool on)
{
    onTop_ = on;
    // Once the native window exists a flag change would re-create and hide
    // it, so the window manager is asked to change the state instead.
    if (testAttribute(Qt::WA_WState_Created) && requestStaysOnTop(this, on))
        return;
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void Window::load(bool showAfterCreated)
{
    QPointer<Window> self(this);
    emit created();
    if (self && !destroying_ && showAfterCreated)
        show();
}

void Window::loadModal(Qt::WindowModality modality)
{
    QPointer<Window> self(this);
    emit created();
    if (!self || destroying_)
        return;
    setWindowModality(modality);
    show();
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void Window::destroyWindow()
{
    if (destroying_)
        return;
    destroying_ = true;
    emit aboutToBeDestroyed();
    hide();
    deleteLater();
}

void Window::closeEvent(QCloseEvent *event)
{
    event->accept();
    destroyWindow();
}

void Window::mouseMoveEvent(QMouseEvent *event)
{
    // Not a move at all but a release told at the wrong place: the release
    // follows, where the button really came up.
    const int slack = int(std::ceil(pixelScale()));
    if (event->buttons() != Qt::NoButton
        && native::moveMadeFromRelease(*event, toDevice(event->globalPosition().toPoint()), slack)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    emit mouseMoved(devicePos(event));
    QWidget::mouseMoveEvent(event);
}

void Window::mousePressEvent(QMouseEvent *event)
{
    emit buttonPressed(event->button(), devicePos(event));
    QWidget::mousePressEvent(event);
}

void Window::mouseReleaseEvent(QMouseEvent *event)
{
    emit buttonReleased(event->button(), devicePos(event));
    QWidget::mouseReleaseEvent(event);
}

void Window::setVisible(bool visible)
{
    // Where the window system has it, read while it is still there; only
    // where a window shown again is placed anew.
    if (!visible && isVisible() && isWindow() && native::placesShownWindowsAnew() && !pieces_) {
        if (!comeBack_)
            comeBack_ = new ComeBack(this);
        comeBack_->hiding();
    }
    std::optional<QPoint> onto;
    if (visible && !isVisible() && isWindow() && !pieces_ && windowHandle())
        onto = placeOnMonitors();
    QWidget::setVisible(visible);
    // Moved once shown: the system then has the window as Qt has it, frame
    // and all.
    if (onto)
        moveDeviceFrame(*onto);
    if (pieces_)
        showPieces(visible);
}

} // namespace qorv::platform
