// Our X windows under a Wayland compositor (XWayland): a window that has to
// cover the whole screen asks to be full-screen over every monitor.
#include "platform/x11/window_manager.h"

#include "platform/qt/screen.h"
#include "platform/x11/xcb_util.h"

#include <QWidget>

#include <algorithm>
#include <array>

namespace qorv::platform {
namespace {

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

} // namespace

bool XWaylandWindowManager::setClientGeometry(QWidget *window, const QRect &area)
{
    xcb_connection_t *c = xcb::connection();
    const xcb_window_t w = x11::handle(window);
    if (c && w && !area.isEmpty() && !xcb::mapped(c, w) && area == QRect(QPoint(0, 0), x11::screenSize(c)))
        coverWholeScreen(window, c, w);
    return X11WindowManager::setClientGeometry(window, area);
}

void XWaylandWindowManager::coverWholeScreen(QWidget *window, xcb_connection_t *c, xcb_window_t w)
{
    xcb::changeUnmappedState(c, w, xcb::atom(c, "_NET_WM_STATE"), xcb::atom(c, "_NET_WM_STATE_FULLSCREEN"), true);
    const std::vector<QRect> monitors = monitorsOfQt();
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

} // namespace qorv::platform
