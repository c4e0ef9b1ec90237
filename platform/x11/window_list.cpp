// The window manager's stacking list and each frame's extents. Every request
// for every window goes out before the first reply is read, so the list of
// fifty windows costs one round trip to the server, not three hundred.
#include "platform/x11/window_list.h"

#include "platform/x11/xcb_util.h"

#include <QMargins>

#include <algorithm>
#include <array>

namespace qorv::platform {
namespace {

template <typename T>
using Reply = XcbReply<T>;

enum Atom { Stacking, FrameExtents, GtkFrameExtents, State, Hidden, Type, TypeDesktop, AtomCount };
constexpr std::array<const char *, AtomCount> atomNames = {
    "_NET_CLIENT_LIST_STACKING", "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS",          "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",      "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP",
};

std::vector<uint32_t> values32(xcb_get_property_reply_t *r)
{
    if (!r || r->format != 32)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
    return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r) / 4);
}

// Left, right, top, bottom, as both extents properties give them.
QMargins margins(xcb_get_property_reply_t *r)
{
    const auto v = values32(r);
    return v.size() == 4 ? QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])) : QMargins();
}

bool holds(xcb_get_property_reply_t *r, uint32_t atom)
{
    const auto v = values32(r);
    return std::find(v.begin(), v.end(), atom) != v.end();
}

class X11WindowList final : public WindowList
{
public:
    std::vector<QRect> stackedWindows(WId leaveOut) const override
    {
        xcb_connection_t *c = xcb::connection();
        if (!c)
            return {};
        const std::array<xcb_atom_t, AtomCount> &a = atoms(c);
        const xcb_window_t root = xcb::rootOf(c);
        Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, a[Stacking], XCB_ATOM_WINDOW, 0, 4096), nullptr));
        std::vector<uint32_t> windows = values32(list.get());
        // The list runs bottom to top.
        std::reverse(windows.begin(), windows.end());
        windows.erase(std::remove(windows.begin(), windows.end(), uint32_t(leaveOut)), windows.end());

        struct Asked {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_translate_coordinates_cookie_t where;
            xcb_get_geometry_cookie_t size;
            xcb_get_property_cookie_t state, type, frame, gtkFrame;
        };
        std::vector<Asked> asked;
        asked.reserve(windows.size());
        for (xcb_window_t w : windows) {
            asked.push_back({xcb_get_window_attributes(c, w), xcb_translate_coordinates(c, w, root, 0, 0),
                             xcb_get_geometry(c, w), xcb_get_property(c, 0, w, a[State], XCB_ATOM_ATOM, 0, 32),
                             xcb_get_property(c, 0, w, a[Type], XCB_ATOM_ATOM, 0, 32),
                             xcb_get_property(c, 0, w, a[FrameExtents], XCB_ATOM_CARDINAL, 0, 4),
                             xcb_get_property(c, 0, w, a[GtkFrameExtents], XCB_ATOM_CARDINAL, 0, 4)});
        }
        std::vector<QRect> frames;
        for (const Asked &q : asked) {
            // Every reply is read, also those of a window already skipped,
            // so that none is left behind in the connection.
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, q.attributes, nullptr));
            Reply<xcb_translate_coordinates_reply_t> where(xcb_translate_coordinates_reply(c, q.where, nullptr));
            Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, q.size, nullptr));
            Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, q.state, nullptr));
            Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, q.type, nullptr));
            Reply<xcb_get_property_reply_t> frame(xcb_get_property_reply(c, q.frame, nullptr));
            Reply<xcb_get_property_reply_t> gtkFrame(xcb_get_property_reply(c, q.gtkFrame, nullptr));
            // Gone meanwhile, minimised (unmapped), or hidden by the window
            // manager; a desktop window is the background itself.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !where || !size
                || holds(state.get(), a[Hidden]) || holds(type.get(), a[TypeDesktop]))
                continue;
            // The frame the window manager draws round the window, and where
            // the window draws its own, the shadow it paints round it is none
            // of it.
            const QRect client(where->dst_x, where->dst_y, size->width, size->height);
            const QRect seen = client.marginsAdded(margins(frame.get())).marginsRemoved(margins(gtkFrame.get()));
            if (seen.isValid())
                frames.push_back(seen);
        }
        return frames;
    }

private:
    const std::array<xcb_atom_t, AtomCount> &atoms(xcb_connection_t *c) const
    {
        if (atoms_[0] == XCB_ATOM_NONE) {
            std::array<xcb_intern_atom_cookie_t, AtomCount> cookies;
            for (size_t i = 0; i < cookies.size(); ++i)
                cookies[i] = xcb_intern_atom(c, 0, std::strlen(atomNames[i]), atomNames[i]);
            for (size_t i = 0; i < cookies.size(); ++i) {
                Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
                atoms_[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            }
        }
        return atoms_;
    }

    mutable std::array<xcb_atom_t, AtomCount> atoms_{};
};

} // namespace

std::unique_ptr<WindowList> makeX11WindowList()
{
    return std::make_unique<X11WindowList>();
}

} // namespace qorv::platform
