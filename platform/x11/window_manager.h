#pragma once
// Window-manager requests to the manager of our X windows, through the EWMH
// protocol: an X window manager, and (below) a Wayland compositor managing
// them under XWayland. sway, which needs its own IPC besides, builds on the
// latter in sway/.
#include "platform/window_manager.h"

#include <QMargins>
#include <QSize>
#include <xcb/xcb.h>

#include <functional>

namespace qorv::platform {

class X11WindowManager : public WindowManager
{
public:
    std::optional<QRect> frameGeometry(const QWidget *window) override;
    bool moveFrame(QWidget *window, QPoint topLeft) override;
    bool setClientGeometry(QWidget *window, const QRect &area) override;
    std::vector<QRect> monitorsToSplitAcross() override;
    bool placesShownWindowsAnew() override { return false; }
    void whenPlacedAnew(QWidget *window, std::function<bool()> act) override;
    bool skipTaskbar(QWidget *window) override;

    bool requestStaysOnTop(QWidget *window, bool on) override;
    bool requestActivation(QWidget *window) override;
    void focusWhenShown(QWidget *) override {}
    void keepAbove(QWidget *window, QWidget *below) override;
    bool compositorActive() override;

protected:
    // Whether the manager manages `w` yet: an X window manager sets WM_STATE
    // once it does.
    virtual bool manages(xcb_connection_t *c, xcb_window_t w);
    // Runs `act` once the manager manages the window (requests about a
    // window it does not manage yet are dropped), again while it answers
    // false, and never after three seconds (a large screen on a
    // software-rendering desktop).
    void whenManaged(QWidget *window, xcb_connection_t *c, xcb_window_t w, std::function<bool()> act);
};

// A Wayland compositor managing our X windows: it places a window shown
// again as if it were new, keeps its panels above every window that is not
// full-screen (fitting a window the size of the screen into the space they
// leave), and shows an X window's opacity only some of the time (not on a
// full-screen window, not when it was set early).
class XWaylandWindowManager : public X11WindowManager
{
public:
    bool setClientGeometry(QWidget *window, const QRect &area) override;
    bool placesShownWindowsAnew() override { return true; }
    // Our windows blend their own pixels and stay opaque.
    bool compositorActive() override { return false; }

protected:
    // A window not yet shown that has to cover the whole screen asks to be
    // full-screen instead, over every monitor.
    virtual void coverWholeScreen(QWidget *window, xcb_connection_t *c, xcb_window_t w);
};

// What the managers above and sway's share about our X windows.
namespace x11 {

// The window's X window; 0 before it has one.
xcb_window_t handle(const QWidget *window);
// Frame sizes the window manager reports (_NET_FRAME_EXTENTS).
QMargins frameExtents(xcb_connection_t *c, xcb_window_t w);
QSize screenSize(xcb_connection_t *c);
// Whether a window of ours made after `w` covers the whole screen too: it is
// the one meant to be seen (a capture's selection window over its frozen
// screen; X window ids of one client grow as it makes windows).
bool newerCovering(xcb_connection_t *c, xcb_window_t w);
// The window manager moves a mapped window when it gets round to it; waits
// a little for it so that the caller reads the new place, not the old one.
void waitFor(const std::function<bool()> &done);

} // namespace x11

} // namespace qorv::platform
