#include "platform/sway/window_manager.h"

#include "platform/qt/screen.h"
#include "platform/sway/ipc.h"
#include "platform/x11/xcb_util.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qorv::platform {
namespace {

// sway draws a title bar and border around our window but does not say so
// in _NET_FRAME_EXTENTS; the margins from its tree go there, where our own
// frame geometry and Qt's read them. Then moves the frame through sway's IPC,
// the only way sway lets a floating X window move. False where sway does not
// manage the window that way (a tiled window, no answer).
bool moveThroughSway(WindowManager &manager, xcb_connection_t *c, xcb_window_t w, QWidget *window, QPoint topLeft)
{
    const std::optional<QMargins> frame = sway::frameOf(w);
    if (!frame)
        return false;
    if (*frame != x11::frameExtents(c, w)) {
        const uint32_t extents[] = {uint32_t(frame->left()), uint32_t(frame->right()), uint32_t(frame->top()),
                                    uint32_t(frame->bottom())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, xcb::atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32,
                            4, extents);
        xcb_flush(c);
    }
    if (!sway::moveFrame(w, topLeft))
        return false;
    x11::waitFor([&] { return manager.frameGeometry(window).value_or(QRect()).topLeft() == topLeft; });
    return true;
}

} // namespace

bool SwayWindowManager::manages(xcb_connection_t *c, xcb_window_t w)
{
    return XWaylandWindowManager::manages(c, w) || sway::frameOf(w);
}

bool SwayWindowManager::moveFrame(QWidget *window, QPoint topLeft)
{
    xcb_connection_t *c = xcb::connection();
    const xcb_window_t w = x11::handle(window);
    if (c && w && xcb::mapped(c, w) && moveThroughSway(*this, c, w, window, topLeft))
        return true;
    return XWaylandWindowManager::moveFrame(window, topLeft);
}

void SwayWindowManager::focusWhenShown(QWidget *dialog)
{
    if (!dialog)
        return;
    const auto w = static_cast<uint32_t>(dialog->winId());
    whenPlacedAnew(dialog, [w] { return sway::isFocused(w) || (sway::focus(w) && sway::isFocused(w)); });
}

void SwayWindowManager::coverWholeScreen(QWidget *window, xcb_connection_t *c, xcb_window_t w)
{
    const bool everywhere = monitorsOfQt().size() > 1;
    QPointer<QWidget> alive(window);
    whenManaged(window, c, w, [=] {
        // Only one window can hold the full screen (of a monitor, or the
        // global one): the one that is to be seen takes it, whichever of
        // them sway hears from first.
        if (x11::newerCovering(c, w))
            return true;
        if (!sway::isFullScreen(w, everywhere)) {
            // Asked again until it holds: another window may have taken
            // it in between.
            sway::fullScreen(w, everywhere);
            return false;
        }
        // Painted once more over its new extent: sway shows on the other
        // monitors only what the window paints after the change.
        QTimer::singleShot(50, alive, [alive] { alive->update(); });
        return true;
    });
}

} // namespace qorv::platform
