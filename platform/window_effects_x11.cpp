// Stay-on-top and compositor detection through the EWMH protocol on X11.
#include "platform/xcb_reply.h"
#include "platform/window_effects.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

namespace qorv::platform {
namespace {

template <typename T>
using Reply = XcbReply<T>;

// Null when there is no application object or Qt does not run on X11; callers then return false.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer. The zero argument lets the server create a name it does not know
// yet, so XCB_ATOM_NONE here means the request failed.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Root window of the first screen in the connection's setup data.
xcb_window_t rootOf(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

// Takes one of two ways, depending on whether the window is mapped: a message to the window
// manager, or a direct edit of the window's state property. True means the request was sent, not
// that the manager obeyed.
bool requestStaysOnTop(QWidget *window, bool on)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    // winId() makes Qt create the native window if there is none yet, so there is an id to work on
    // even before the first show.
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t above = atom(c, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE)
        return false;

    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    // A failed attributes query also falls to the property branch.
    if (attrs && attrs->map_state != XCB_MAP_STATE_UNMAPPED) {
        // A mapped window's state belongs to the window manager: ask it.
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = state;
        ev.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
        ev.data.data32[1] = above;
        ev.data.data32[2] = 0;
        ev.data.data32[3] = 1; // source: a normal application
        // Addressed to the root window with the substructure masks, because that is where a window
        // manager listens for such requests.
        xcb_send_event(c, 0, rootOf(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&ev));
    } else {
        // Unmapped: the client owns the property and the manager reads it at map time.
        Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64), nullptr));
        // The other states are carried over, since the property is replaced as a whole. Dropping
        // the existing entry first means switching on twice still leaves a single one.
        std::vector<xcb_atom_t> atoms;
        if (prop && prop->format == 32) {
            auto *data = static_cast<xcb_atom_t *>(xcb_get_property_value(prop.get()));
            const int n = xcb_get_property_value_length(prop.get()) / 4;
            for (int i = 0; i < n; ++i)
                if (data[i] != above)
                    atoms.push_back(data[i]);
        }
        if (on)
            atoms.push_back(above);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    // xcb only queues requests; without the flush they could sit in the buffer until some later
    // call.
    xcb_flush(c);
    return true;
}

// A compositing manager announces itself by owning the selection _NET_WM_CM_S0, where the final
// digit is the screen number; no owner means no blending.
bool compositorActive()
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
