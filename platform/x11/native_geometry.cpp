// Device-pixel window geometry through the X server and the EWMH protocol.
#include "platform/native_geometry.h"
#include "platform/screen.h"
#include "platform/screen_choice.h"
#include "platform/x11/sway_ipc.h"
#include "platform/x11/xcb_util.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace qorv::platform::native {
namespace {

template <typename T>
using Reply = XcbReply<T>;

// Frame sizes the window manager reports: left, right, top, bottom.
QMargins frameExtents(xcb_connection_t *c, xcb_window_t w)
{
    Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, xcb::atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!prop || prop->format != 32 || xcb_get_property_value_length(prop.get()) != 16)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(prop.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

std::optional<QRect> clientGeometry(xcb_connection_t *c, xcb_window_t w)
{
    auto where = xcb_translate_coordinates(c, w, xcb::rootOf(c), 0, 0);
    auto size = xcb_get_geometry(c, w);
    Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, where, nullptr));
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, size, nullptr));
    if (!t || !g)
        return std::nullopt;
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

xcb_window_t handle(const QWidget *window)
{
    return window && window->testAttribute(Qt::WA_WState_Created) ? xcb_window_t(window->winId()) : 0;
}

// The window manager moves a mapped window when it gets round to it; wait a
// little for it so that the caller reads the new place, not the old one.
template <typename Done>
void waitFor(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 300)
        QThread::usleep(1000);
}

enum : uint32_t {
    NorthWestGravity = 1,
    StaticGravity = 10,
    HasX = 1u << 8,
    HasY = 1u << 9,
    HasWidth = 1u << 10,
    HasHeight = 1u << 11,
    FromApplication = 1u << 12,
};

QSize screenSize(xcb_connection_t *c)
{
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb::rootOf(c)), nullptr));
    return g ? QSize(g->width, g->height) : QSize();
}

// Whether a window of ours made after `w` covers the whole screen too: it is
// the one meant to be seen (a capture's selection window over its frozen
// screen; X window ids of one client grow as it makes windows).
bool newerCovering(xcb_connection_t *c, xcb_window_t w)
{
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, xcb::rootOf(c)), nullptr));
    if (!tree)
        return false;
    const QRect whole(QPoint(0, 0), screenSize(c));
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t other = children[i];
        if ((other & ~mask) == (w & ~mask) && other > w && xcb::mapped(c, other) && clientGeometry(c, other) == whole)
            return true;
    }
    return false;
}

// The window manager sets WM_STATE once it manages a window.
bool hasProperty(xcb_connection_t *c, xcb_window_t w, const char *name)
{
    Reply<xcb_get_property_reply_t> prop(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, xcb::atom(c, name), XCB_ATOM_ANY, 0, 1), nullptr));
    return prop && prop->type != XCB_ATOM_NONE;
}

// Xinerama indices of the monitors holding the top, bottom, left and right
// edges of the whole screen, as _NET_WM_FULLSCREEN_MONITORS names them. The X
// server lists its monitors in the order Qt does, the primary one first.
std::array<uint32_t, 4> outerMonitors(const std::vector<QRect> &monitors)
{
    auto index = [&](auto better) {
        return uint32_t(std::min_element(monitors.begin(), monitors.end(), better) - monitors.begin());
    };
    return {index([](const QRect &a, const QRect &b) { return a.top() < b.top(); }),
            index([](const QRect &a, const QRect &b) { return a.bottom() > b.bottom(); }),
            index([](const QRect &a, const QRect &b) { return a.left() < b.left(); }),
            index([](const QRect &a, const QRect &b) { return a.right() > b.right(); })};
}

// Runs `act` once the window manager manages the window (requests about a
// window it does not manage yet are dropped), again while it answers false
// (sway lists a window in its tree a moment before its commands find it), and
// never after three seconds (a large screen on a software-rendering desktop).
void whenManaged(QWidget *window, xcb_connection_t *c, xcb_window_t w, std::function<bool()> act)
{
    auto *poll = new QTimer(window);
    QPointer<QWidget> alive(window);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        // sway sets no WM_STATE; its tree lists the windows it manages.
        const bool managed = alive && handle(alive) == w && xcb::mapped(c, w)
                             && (hasProperty(c, w, "WM_STATE") || (sway::running() && sway::frameOf(w)));
        if ((managed && act()) || ++*tries > 600)
            poll->deleteLater();
    });
    poll->start(5);
}

// A Wayland compositor managing our X windows keeps its panels above every
// window that is not full-screen, and fits a window the size of the screen
// into the space the panels leave: a window that has to cover the whole
// screen asks to be full-screen instead, over every monitor.
void coverWholeScreen(QWidget *window, xcb_connection_t *c, xcb_window_t w)
{
    const std::vector<QRect> monitors = monitorsOfQt();
    if (sway::running()) {
        // sway sometimes maps such a window as a floating one after all, and
        // asked at map time and then for its global full screen, sometimes
        // leaves it the first monitor's size: there the window is made
        // full-screen through sway's IPC once sway manages it, over every
        // monitor where there are several.
        const bool everywhere = monitors.size() > 1;
        QPointer<QWidget> alive(window);
        whenManaged(window, c, w, [=] {
            // Only one window can hold the full screen (of a monitor, or the
            // global one): the one that is to be seen takes it, whichever of
            // them sway hears from first.
            if (newerCovering(c, w))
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
        return;
    }
    xcb::changeUnmappedState(c, w, xcb::atom(c, "_NET_WM_STATE"), xcb::atom(c, "_NET_WM_STATE_FULLSCREEN"), true);
    if (monitors.size() < 2)
        return;
    const std::array<uint32_t, 4> edges = outerMonitors(monitors);
    whenManaged(window, c, w, [=] {
        xcb::sendToWindowManager(c, w, xcb::atom(c, "_NET_WM_FULLSCREEN_MONITORS"), edges[0], edges[1], edges[2],
                                 edges[3], 1 /* from an application */);
        xcb_flush(c);
        return true;
    });
}

// sway draws a title bar and border around our window but does not say so
// in _NET_FRAME_EXTENTS; the margins from its tree go there, where our own
// frame geometry and Qt's read them. Then moves the frame through sway's IPC,
// the only way sway lets a floating X window move. False where sway does not
// manage the window that way (a tiled window, no answer).
bool moveThroughSway(xcb_connection_t *c, xcb_window_t w, QWidget *window, QPoint topLeft)
{
    const std::optional<QMargins> frame = sway::frameOf(w);
    if (!frame)
        return false;
    if (*frame != frameExtents(c, w)) {
        const uint32_t extents[] = {uint32_t(frame->left()), uint32_t(frame->right()), uint32_t(frame->top()),
                                    uint32_t(frame->bottom())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, xcb::atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32,
                            4, extents);
        xcb_flush(c);
    }
    if (!sway::moveFrame(w, topLeft))
        return false;
    waitFor([&] { return frameGeometry(window).value_or(QRect()).topLeft() == topLeft; });
    return true;
}

} // namespace

std::optional<QRect> frameGeometry(const QWidget *window)
{
    xcb_connection_t *c = xcb::connection();
    const xcb_window_t w = handle(window);
    if (!c || !w)
        return std::nullopt;
    const auto client = clientGeometry(c, w);
    if (!client)
        return std::nullopt;
    return client->marginsAdded(frameExtents(c, w));
}

bool moveFrame(QWidget *window, QPoint topLeft)
{
    xcb_connection_t *c = xcb::connection();
    const xcb_window_t w = handle(window);
    if (!c || !w)
        return false;
    if (xcb::mapped(c, w)) {
        if (sway::running() && moveThroughSway(c, w, window, topLeft))
            return true;
        // North-west gravity: the position asked for is that of the frame.
        xcb::sendToWindowManager(c, w, xcb::atom(c, "_NET_MOVERESIZE_WINDOW"),
                                 NorthWestGravity | HasX | HasY | FromApplication, uint32_t(topLeft.x()),
                                 uint32_t(topLeft.y()), 0, 0);
        xcb_flush(c);
        waitFor([&] { return frameGeometry(window).value_or(QRect()).topLeft() == topLeft; });
        return true;
    }
    const QMargins frame = frameExtents(c, w);
    const uint32_t xy[] = {uint32_t(topLeft.x() + frame.left()), uint32_t(topLeft.y() + frame.top())};
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
    xcb_flush(c);
    return true;
}

bool setClientGeometry(QWidget *window, const QRect &area)
{
    xcb_connection_t *c = xcb::connection();
    const xcb_window_t w = handle(window);
    if (!c || !w || area.isEmpty())
        return false;
    if (xcb::mapped(c, w)) {
        xcb::sendToWindowManager(c, w, xcb::atom(c, "_NET_MOVERESIZE_WINDOW"),
                                 StaticGravity | HasX | HasY | HasWidth | HasHeight | FromApplication,
                                 uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()),
                                 uint32_t(area.height()));
        xcb_flush(c);
        waitFor([&] { return clientGeometry(c, w) == area; });
        return true;
    }
    if (sessionScreenBackend() == ScreenBackend::Portal && area == QRect(QPoint(0, 0), screenSize(c)))
        coverWholeScreen(window, c, w);
    const uint32_t values[] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()),
                               uint32_t(area.height())};
    xcb_configure_window(c, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                             | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
    return true;
}

std::vector<QRect> monitorsToSplitAcross()
{
    // Qt scales an X window as a whole, and the capture's full-screen
    // windows ask the window manager to span every monitor.
    return {};
}

bool placesShownWindowsAnew()
{
    return sessionScreenBackend() == ScreenBackend::Portal;
}

void whenPlacedAnew(QWidget *window, std::function<bool()> act)
{
    xcb_connection_t *c = xcb::connection();
    if (const xcb_window_t w = handle(window); c && w)
        whenManaged(window, c, w, std::move(act));
}

bool skipTaskbar(QWidget *window)
{
    xcb_connection_t *c = xcb::connection();
    if (!c || !window)
        return false;
    const xcb_window_t w = xcb_window_t(window->winId());
    const xcb_atom_t state = xcb::atom(c, "_NET_WM_STATE");
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t which = xcb::atom(c, name);
        if (xcb::mapped(c, w))
            xcb::sendToWindowManager(c, w, state, 1 /* add */, which, 0, 1, 0);
        else
            xcb::changeUnmappedState(c, w, state, which, true);
    }
    xcb_flush(c);
    return true;
}

} // namespace qorv::platform::native
