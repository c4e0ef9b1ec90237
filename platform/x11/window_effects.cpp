// Stay-on-top and compositor detection through the EWMH protocol on X11.
#include "platform/x11/window_manager.h"

#include "platform/x11/xcb_util.h"

#include <QWidget>

namespace qorv::platform {
namespace {

template <typename T>
using Reply = XcbReply<T>;
using xcb::atom;
using xcb::connection;

} // namespace

bool X11WindowManager::requestStaysOnTop(QWidget *window, bool on)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t above = atom(c, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE)
        return false;

    if (xcb::mapped(c, w)) {
        // A mapped window's state belongs to the window manager: ask it.
        xcb::sendToWindowManager(c, w, state, on ? 1 : 0 /* _NET_WM_STATE_ADD / _REMOVE */, above, 0,
                                 1 /* source: a normal application */, 0);
    } else {
        // Unmapped: the client owns the property and the manager reads it at map time.
        xcb::changeUnmappedState(c, w, state, above, on);
    }
    xcb_flush(c);
    return true;
}

void X11WindowManager::keepAbove(QWidget *window, QWidget *below)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    // WM_TRANSIENT_FOR is read by managers whenever it changes; Qt writes it
    // only when a window is shown.
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    if (below) {
        const xcb_window_t parent = static_cast<xcb_window_t>(below->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &parent);
    } else {
        xcb_delete_property(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

bool X11WindowManager::requestActivation(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return false;
    // Source 2 (a pager): managers honour it whatever the time stamp. As an
    // application (source 1) the request is weighed against the last input
    // elsewhere and may be refused with only an attention hint.
    xcb::sendToWindowManager(c, static_cast<xcb_window_t>(window->winId()), active, 2, XCB_CURRENT_TIME, 0, 0,
                             0);
    xcb_flush(c);
    return true;
}

bool X11WindowManager::compositorActive()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_atom_t cm = atom(c, "_NET_WM_CM_S0");
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace qorv::platform
