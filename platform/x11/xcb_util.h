#pragma once
// The few xcb look-ups the X11 backends share.
#include "platform/x11/xcb_reply.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace qorv::platform::xcb {

inline xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

inline xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    XcbReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

inline xcb_window_t rootOf(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

inline bool mapped(xcb_connection_t *c, xcb_window_t w)
{
    XcbReply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return attrs && attrs->map_state != XCB_MAP_STATE_UNMAPPED;
}

// A request to the window manager about one of our windows (EWMH client message).
inline void sendToWindowManager(xcb_connection_t *c, xcb_window_t w, xcb_atom_t type, uint32_t d0, uint32_t d1,
                                uint32_t d2, uint32_t d3, uint32_t d4)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    ev.data.data32[3] = d3;
    ev.data.data32[4] = d4;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
}

// Adds `which` to, or removes it from, the _NET_WM_STATE list of an unmapped
// window, keeping the rest: the client owns the property until the window
// manager reads it at map time.
inline void changeUnmappedState(xcb_connection_t *c, xcb_window_t w, xcb_atom_t state, xcb_atom_t which, bool on)
{
    XcbReply<xcb_get_property_reply_t> prop(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64), nullptr));
    std::vector<xcb_atom_t> atoms;
    if (prop && prop->format == 32) {
        auto *data = static_cast<xcb_atom_t *>(xcb_get_property_value(prop.get()));
        const int n = xcb_get_property_value_length(prop.get()) / 4;
        for (int i = 0; i < n; ++i)
            if (data[i] != which)
                atoms.push_back(data[i]);
    }
    if (on)
        atoms.push_back(which);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());
}

} // namespace qorv::platform::xcb
