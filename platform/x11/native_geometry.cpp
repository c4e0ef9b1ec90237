// Device-pixel window geometry through the X server and the EWMH protocol.
#include "platform/x11/window_manager.h"

#include "platform/x11/xcb_util.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qorv::platform {
namespace {

// Window geometry is read from the server and changed by one of two routes: a mapped window
// through a message to the window manager, an unmapped one by a direct configure request. The
// manager answers in its own time, so a move of a mapped window polls for the result, yet returns
// true even when the wait runs out. Work that must follow the manager's own placement goes through
// a timer instead of blocking. Most functions need an existing native handle and do nothing
// without one.
template <typename T>
using Reply = XcbReply<T>;

std::optional<QRect> clientGeometry(xcb_connection_t *c, xcb_window_t w)
{
    // The position in the geometry reply is relative to the parent, which may be the manager's
    // frame, so the origin comes from translating (0, 0) to the root. Both requests are sent
    // before either reply is read, which saves a round trip.
    auto where = xcb_translate_coordinates(c, w, xcb::rootOf(c), 0, 0);
    auto size = xcb_get_geometry(c, w);
    Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, where, nullptr));
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, size, nullptr));
    if (!t || !g)
        return std::nullopt;
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

// The flags word of _NET_MOVERESIZE_WINDOW: gravity in the low byte, then the fields that are
// given, then the source. A plain move is 1 | 0x100 | 0x200 | 0x1000 = 0x1301.
enum : uint32_t {
    NorthWestGravity = 1,
    StaticGravity = 10,
    HasX = 1u << 8,
    HasY = 1u << 9,
    HasWidth = 1u << 10,
    HasHeight = 1u << 11,
    FromApplication = 1u << 12,
};

bool hasProperty(xcb_connection_t *c, xcb_window_t w, const char *name)
{
    // An absent property still yields a reply, with type None, so the type decides and one unit of
    // data is enough.
    Reply<xcb_get_property_reply_t> prop(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, xcb::atom(c, name), XCB_ATOM_ANY, 0, 1), nullptr));
    return prop && prop->type != XCB_ATOM_NONE;
}

} // namespace

namespace x11 {

xcb_window_t handle(const QWidget *window)
{
    // winId() would create a native window on demand; testing the attribute first keeps a mere
    // query from doing so. Callers take 0 as no window.
    return window && window->testAttribute(Qt::WA_WState_Created) ? xcb_window_t(window->winId()) : 0;
}

// Left, right, top, bottom.
QMargins frameExtents(xcb_connection_t *c, xcb_window_t w)
{
    Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, xcb::atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Anything but four 32-bit values counts as no frame, and the frame then equals the client
    // area.
    if (!prop || prop->format != 32 || xcb_get_property_value_length(prop.get()) != 16)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(prop.get()));
    // QMargins takes left, top, right, bottom, hence the swapped indices: {4, 4, 28, 6} becomes
    // QMargins(4, 28, 4, 6).
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

QSize screenSize(xcb_connection_t *c)
{
    // The connection's setup data keeps the size from connection time, so the root window is asked
    // for its current one.
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb::rootOf(c)), nullptr));
    return g ? QSize(g->width, g->height) : QSize();
}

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
        // Ids of one client share the bits outside the mask, and a higher id is taken as newer.
        // With mask 0x1fffff and w 0x3a00007, 0x3a00012 qualifies while 0x4200003 belongs to
        // another client. Only direct children of the root are examined, so a window inside a
        // manager's frame is passed over.
        if ((other & ~mask) == (w & ~mask) && other > w && xcb::mapped(c, other) && clientGeometry(c, other) == whole)
            return true;
    }
    return false;
}

// Blocks the calling thread without running Qt events, and gives up after about 300 ms without
// telling the caller.
void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 300)
        QThread::usleep(1000);
}

} // namespace x11

using x11::frameExtents;
using x11::handle;
using x11::waitFor;

bool X11WindowManager::manages(xcb_connection_t *c, xcb_window_t w)
{
    return hasProperty(c, w, "WM_STATE");
}

// Tests every 5 ms and gives up after about 600 ticks, some three seconds. act returns false to be
// called again on the next tick and true to finish. The timer is a child of the window and dies
// with it; a window whose native handle has changed no longer matches w.
void X11WindowManager::whenManaged(QWidget *window, xcb_connection_t *c, xcb_window_t w, std::function<bool()> act)
{
    auto *poll = new QTimer(window);
    QPointer<QWidget> alive(window);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [=, this] {
        const bool managed = alive && handle(alive) == w && xcb::mapped(c, w) && manages(c, w);
        if ((managed && act()) || ++*tries > 600)
            poll->deleteLater();
    });
    poll->start(5);
}

std::optional<QRect> X11WindowManager::frameGeometry(const QWidget *window)
{
    xcb_connection_t *c = xcb::connection();
    const xcb_window_t w = handle(window);
    if (!c || !w)
        return std::nullopt;
    const auto client = clientGeometry(c, w);
    if (!client)
        return std::nullopt;
    // A client area at (104, 128) of 800x600 with margins 4, 28, 4, 6 gives a frame at (100, 100)
    // of 808x634.
    return client->marginsAdded(frameExtents(c, w));
}

bool X11WindowManager::moveFrame(QWidget *window, QPoint topLeft)
{
    xcb_connection_t *c = xcb::connection();
    const xcb_window_t w = handle(window);
    if (!c || !w)
        return false;
    if (xcb::mapped(c, w)) {
        // North-west gravity: the position asked for is that of the frame.
        xcb::sendToWindowManager(c, w, xcb::atom(c, "_NET_MOVERESIZE_WINDOW"),
                                 NorthWestGravity | HasX | HasY | FromApplication, uint32_t(topLeft.x()),
                                 uint32_t(topLeft.y()), 0, 0);
        xcb_flush(c);
        // If the manager settles on another position, this takes the full wait.
        waitFor([&] { return frameGeometry(window).value_or(QRect()).topLeft() == topLeft; });
        return true;
    }
    const QMargins frame = frameExtents(c, w);
    // A configure request places the client area, so the frame's left and top are added: (100,
    // 100) becomes (104, 128) with margins 4 and 28. A negative coordinate keeps its bits in the
    // cast, and X reads them as signed.
    const uint32_t xy[] = {uint32_t(topLeft.x() + frame.left()), uint32_t(topLeft.y() + frame.top())};
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
    xcb_flush(c);
    return true;
}

bool X11WindowManager::setClientGeometry(QWidget *window, const QRect &area)
{
    xcb_connection_t *c = xcb::connection();
    const xcb_window_t w = handle(window);
    if (!c || !w || area.isEmpty())
        return false;
    if (xcb::mapped(c, w)) {
        // Static gravity makes the position that of the client area, so no frame margins enter the
        // sum.
        xcb::sendToWindowManager(c, w, xcb::atom(c, "_NET_MOVERESIZE_WINDOW"),
                                 StaticGravity | HasX | HasY | HasWidth | HasHeight | FromApplication,
                                 uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()),
                                 uint32_t(area.height()));
        xcb_flush(c);
        waitFor([&] { return clientGeometry(c, w) == area; });
        return true;
    }
    const uint32_t values[] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()),
                               uint32_t(area.height())};
    // The server reads the values in the order of the mask bits, so the array must stay x, y,
    // width, height.
    xcb_configure_window(c, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                             | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
    return true;
}

std::vector<QRect> X11WindowManager::monitorsToSplitAcross()
{
    // Qt scales an X window as a whole, and the capture's full-screen
    // windows ask the window manager to span every monitor.
    return {};
}

void X11WindowManager::whenPlacedAnew(QWidget *window, std::function<bool()> act)
{
    xcb_connection_t *c = xcb::connection();
    // Without a native handle no timer starts and act is not called.
    if (const xcb_window_t w = handle(window); c && w)
        whenManaged(window, c, w, std::move(act));
}

bool X11WindowManager::skipTaskbar(QWidget *window)
{
    xcb_connection_t *c = xcb::connection();
    if (!c || !window)
        return false;
    // Unlike handle(), this creates the native window if needed, so the state can be set before
    // the first show.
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

} // namespace qorv::platform
